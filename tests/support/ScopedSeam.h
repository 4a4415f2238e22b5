// A test seam (a replaceable factory, hook or setting) set for one scope:
// the destructor puts the previous value back, also when the test fails
// half-way.
#pragma once

#include <utility>

namespace testsupport {

template <class T>
class ScopedSeam {
public:
    ScopedSeam(T& seam, T value) : seam_(seam), saved_(std::exchange(seam, std::move(value))) {}
    ~ScopedSeam() { seam_ = std::move(saved_); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

private:
    T& seam_;
    T saved_;
};

}  // namespace testsupport
