/*
 * FTDI USB converters on the USB buses, through libftdi1.
 *
 * Every user of a converter in the suite (the board link, the local probe,
 * the boot loader through the board link) lists and opens it here, by its
 * serial number.
 *
 * Devices: the maker's vendor id with libftdi1's default products (the
 * FT232, FT2232, FT4232, FT232H and FT230X families), as
 * ftdi_usb_find_all() finds them when given no ids. Converters that the
 * settings name as serial devices (NamedUsbDevices, SerialLine.h) are not
 * bus devices; their users open them with OpenSerialDevice.
 *
 * Exclusivity: an open claims the converter's USB interface. The kernel
 * gives an interface to one claimer at a time, so a converter that another
 * program, another user in this process or a kernel driver holds cannot be
 * claimed: that is reported as Busy, apart from a converter that is not
 * there or failed, so the probe can show a held board as taken.
 *
 * Contexts: an opened context belongs to the caller, who sets it up
 * (baud rate, line, latency, time-outs) with libftdi1's own calls and gives
 * it back with CloseFtdiDevice.
 *
 * Threads: any thread; one context is used by one thread at a time. The
 * calls talk to the USB bus and may take some milliseconds.
 */
#pragma once

#include <string>
#include <vector>

struct ftdi_context;

namespace platform {

// A converter as the bus lists it.
struct FtdiBusDevice {
    std::string serialNumber;
    std::string description;
};

// How an open by serial number ended.
enum class FtdiOpenResult {
    // `context` holds the claimed converter.
    Opened,
    // No converter on the buses has that serial number.
    NotFound,
    // The converter is there, but another user holds its interface.
    Busy,
    // The library could not start, list the buses or open the converter.
    Failed,
};

struct FtdiOpening {
    FtdiOpenResult result = FtdiOpenResult::Failed;
    // The open context when `result` is Opened, else null.
    ftdi_context* context = nullptr;
};

/*
 * The converters on the USB buses, in the bus's order.
 *
 * @return their serial numbers and product descriptions; empty when the
 *         library finds none or cannot list the buses. A converter whose
 *         strings cannot be read is left out.
 */
std::vector<FtdiBusDevice> FtdiBusDevices();

/*
 * Opens and claims the converter with serial number `serialNumber`.
 *
 * @param serialNumber  compared whole with each converter's serial number.
 * @return the outcome; an Opened context is given back with
 *         CloseFtdiDevice.
 *
 * Every failure frees what the attempt made.
 */
FtdiOpening OpenFtdiDevice(const std::string& serialNumber);

/*
 * Releases the converter's interface and frees `context`. A null context
 * does nothing.
 */
void CloseFtdiDevice(ftdi_context* context);

}  // namespace platform
