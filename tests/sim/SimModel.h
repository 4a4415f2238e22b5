// What a simulated board answers: one model per board type. The simulator
// hands each received packet to its model and sends back what it returns.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SimFrame.h"

namespace qtxsim {

class SimModel {
public:
    virtual ~SimModel() = default;
    // Runs on the simulator's thread; returns the payloads of the replies
    // (none, one or several).
    virtual std::vector<Bytes> OnPacket(const Bytes& packet) = 0;
    // TCP: whether a new connection is taken, and whether the connection
    // the last packet came on is dropped once its replies are written.
    virtual bool AcceptsConnection() { return true; }
    virtual bool DisconnectNow() { return false; }
    // The identification frame's payload that a board sends on its link by
    // itself, so that a scan of the computer's devices can tell what it is;
    // empty for a board that sends none.
    virtual Bytes Identification() const { return {}; }
    // A board that answers its packets one after another, in one stream:
    // a reply it holds back holds back every reply after it.
    virtual bool AnswersInOrder() const { return false; }
};

// A model in front of another, which sees its packets on the way: all
// else is the inner model's.
class FrontModel : public SimModel {
public:
    explicit FrontModel(std::unique_ptr<SimModel> model) : model_(std::move(model)) {}
    bool AcceptsConnection() override { return model_->AcceptsConnection(); }
    bool DisconnectNow() override { return model_->DisconnectNow(); }
    Bytes Identification() const override { return model_->Identification(); }
    bool AnswersInOrder() const override { return model_->AnswersInOrder(); }

protected:
    std::unique_ptr<SimModel> model_;
};

// Answers every packet with a copy of itself.
class EchoModel final : public SimModel {
public:
    std::vector<Bytes> OnPacket(const Bytes& packet) override { return {packet}; }
};

// Answers through a function (tests shape replies on the spot).
class FunctionModel final : public SimModel {
public:
    explicit FunctionModel(std::function<std::vector<Bytes>(const Bytes&)> f) : f_(std::move(f)) {}
    std::vector<Bytes> OnPacket(const Bytes& packet) override { return f_(packet); }

private:
    std::function<std::vector<Bytes>(const Bytes&)> f_;
};

// Models by name, for the command-line simulator. "echo" is built in;
// board models register themselves.
using ModelFactory = std::function<std::unique_ptr<SimModel>()>;
void RegisterModel(const std::string& name, ModelFactory factory);
std::unique_ptr<SimModel> MakeModel(const std::string& name);  // nullptr: unknown
std::vector<std::string> ModelNames();

}  // namespace qtxsim
