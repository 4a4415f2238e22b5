// FTDI USB converters through libftdi1, found by serial number among the
// maker's usual product ids.
#include <ftdi.h>

#include "link/TransportFactory.h"

namespace calvex {

namespace {

constexpr int kFtdiVendor = 0x0403;
constexpr int kFtdiProducts[] = {0x6001, 0x6010, 0x6011, 0x6014, 0x6015};
constexpr unsigned char kLatencyMs = 2;
constexpr int kUsbTimeoutMs = 500;
// The chip has no descriptor to poll: an idle read returns at once, so the
// reader rests this long on its wake signal between empty reads.
constexpr int kIdleWaitMs = kLatencyMs;

class TFtdiTransport final : public TLinkTransport {
public:
    explicit TFtdiTransport(ftdi_context* context) : context_(context) {}
    ~TFtdiTransport() override {
        ftdi_usb_close(context_);
        ftdi_free(context_);
    }

    bool Write(const uint8_t* data, size_t size, const WakeSignal& wake) override {
        size_t sent = 0;
        while (sent < size && !wake.IsSet()) {
            const int n = ftdi_write_data(context_, data + sent, static_cast<int>(size - sent));
            if (n < 0) return false;
            sent += static_cast<size_t>(n);
        }
        return sent == size;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, const WakeSignal& wake) override {
        count = 0;
        const int n = ftdi_read_data(context_, buffer, static_cast<int>(capacity));
        if (n < 0) return ReadResult::Failed;
        if (n > 0) {
            count = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        return wake.Wait(kIdleWaitMs) ? ReadResult::Woken : ReadResult::Data;
    }

private:
    ftdi_context* context_;
};

bool OpenBySerial(ftdi_context* context, const std::string& serialNumber) {
    for (int product : kFtdiProducts)
        if (ftdi_usb_open_desc(context, kFtdiVendor, product, nullptr, serialNumber.c_str()) == 0) return true;
    return false;
}

bool Configure(ftdi_context* context, int baud) {
    context->usb_read_timeout = kUsbTimeoutMs;
    context->usb_write_timeout = kUsbTimeoutMs;
    return ftdi_set_baudrate(context, baud) == 0 && ftdi_set_line_property(context, BITS_8, STOP_BIT_1, NONE) == 0 &&
           ftdi_setflowctrl(context, SIO_DISABLE_FLOW_CTRL) == 0 && ftdi_set_latency_timer(context, kLatencyMs) == 0 &&
           ftdi_tcioflush(context) == 0;
}

}  // namespace

std::unique_ptr<TLinkTransport> OpenFtdiTransport(const std::string& serialNumber, int baud) {
    ftdi_context* context = ftdi_new();
    if (!context) return nullptr;
    if (!OpenBySerial(context, serialNumber)) {
        ftdi_free(context);
        return nullptr;
    }
    auto transport = std::make_unique<TFtdiTransport>(context);
    if (!Configure(context, baud)) return nullptr;
    return transport;
}

}  // namespace calvex
