// FTDI USB converters through libftdi1, opened by serial number through
// the platform, which claims them for this link alone.
#include <ftdi.h>

#include <atomic>
#include <cstdint>

#include "link/TransportFactory.h"
#include "platform/Clock.h"
#include "platform/FtdiDevice.h"

namespace calvex {

namespace {

constexpr unsigned char kLatencyMs = 2;
constexpr int kUsbTimeoutMs = 500;
// The chip has no descriptor to poll: an idle read returns at once, so the
// reader rests this long on its wake signal between empty reads.
constexpr int kIdleWaitMs = kLatencyMs;
// An empty read tells the link drained only while it is this recent: a
// reader kept from the processor since then would leave what came in the
// chip unseen.
constexpr uint32_t kDrainedForMs = kLatencyMs + kIdleWaitMs;

class TFtdiTransport final : public TLinkTransport {
public:
    explicit TFtdiTransport(ftdi_context* context) : context_(context) {}
    ~TFtdiTransport() override { platform::CloseFtdiDevice(context_); }

    bool Write(const uint8_t* data, size_t size, const WakeSignal& wake, const WakeSignal* cancel) override {
        size_t sent = 0;
        while (sent < size && !wake.IsSet() && !(cancel && cancel->IsSet())) {
            const int n = ftdi_write_data(context_, data + sent, static_cast<int>(size - sent));
            if (n < 0) return false;
            sent += static_cast<size_t>(n);
        }
        return sent == size;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) override {
        count = 0;
        emptyReadBegan_.store(kNotIdle);
        const uint32_t started = platform::TickCount();
        const int n = ftdi_read_data(context_, buffer, static_cast<int>(capacity));
        if (n < 0) return ReadResult::Failed;
        if (n > 0) {
            count = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        // The chip had nothing: what it holds now came within its latency.
        emptyReadBegan_.store(started);
        return wake.Wait(kIdleWaitMs) ? ReadResult::Woken : ReadResult::Data;
    }

    bool Drained() const override {
        const int64_t began = emptyReadBegan_.load();
        return began != kNotIdle && platform::TickCount() - static_cast<uint32_t>(began) <= kDrainedForMs;
    }

private:
    static constexpr int64_t kNotIdle = -1;

    ftdi_context* context_;
    // When the last read, which found nothing, began; kNotIdle while a read
    // runs or after one that brought bytes.
    std::atomic<int64_t> emptyReadBegan_{kNotIdle};
};

bool Configure(ftdi_context* context, int baud) {
    context->usb_read_timeout = kUsbTimeoutMs;
    context->usb_write_timeout = kUsbTimeoutMs;
    return ftdi_set_baudrate(context, baud) == 0 && ftdi_set_line_property(context, BITS_8, STOP_BIT_1, NONE) == 0 &&
           ftdi_setflowctrl(context, SIO_DISABLE_FLOW_CTRL) == 0 && ftdi_set_latency_timer(context, kLatencyMs) == 0 &&
           ftdi_tcioflush(context) == 0;
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenFtdiTransport(const std::string& serialNumber, int baud) {
    const platform::FtdiOpening opening = platform::OpenFtdiDevice(serialNumber);
    if (opening.result != platform::FtdiOpenResult::Opened) return nullptr;
    auto transport = std::make_unique<TFtdiTransport>(opening.context);
    if (!Configure(opening.context, baud)) return nullptr;
    return transport;
}

}  // namespace calvex
