/* The C interface a USB device server library exports for ordwin.
 *
 * A device server is a network box with four USB ports whose devices a PC
 * attaches as if they were plugged in locally. The library that speaks to
 * such servers is not part of ordwin: the machine-wide setting
 * `UsbServerLibrary` (Software\Marnox\ordwin\Settings\) names the shared
 * library, and ordwin binds every function below by name. When the setting
 * is missing, the library does not load or any one function is missing,
 * ordwin attaches nothing and reaches the controllers over TCP.
 *
 * Conventions:
 * - Every function but EliteOpen takes the handle EliteOpen returned.
 * - Results called "bool" are int: 0 is false, anything else true.
 * - Texts are 0-terminated single-byte (ASCII or UTF-8) texts. A text a
 *   function returns belongs to the library and stays valid until the next
 *   call with the same handle.
 * - Servers are found by a search (EliteSendSearch) and then walked one at
 *   a time (EliteInitDeviceIteration, EliteGetNextDevice); the EliteGet...
 *   functions read the server the walk stands on.
 * - Ports are numbered 0 to 3.
 * - Addresses and masks are 32-bit numbers with the first number of the
 *   dotted text in the highest byte (10.0.0.1 is 0x0A000001).
 * - The calls of one handle come from one thread at a time; the change
 *   callback may be called on any thread of the library.
 */
#ifndef ORDWIN_USBSERVER_API_H
#define ORDWIN_USBSERVER_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 is no handle. */
typedef uintptr_t UsbServerHandle;

/* What ordwin passes to EliteOpen: the words 0, 0, 0, 0, 0, 1, the shorts
 * 0, 0 and the word 0 (32 bytes). Their meaning is the library's. */
typedef struct UsbServerOpenParameters {
    uint32_t words[6];
    uint16_t shorts[2];
    uint32_t last;
} UsbServerOpenParameters;

/* Called by the library when the devices on a server changed (a device
 * plugged in or released); `context` is the value given with it. ordwin
 * then attaches the free ports again. It must not block. */
typedef void (*UsbServerChangeFn)(void* context);

UsbServerHandle EliteOpen(const UsbServerOpenParameters* parameters);
void EliteClose(UsbServerHandle handle);
/* Registers the change callback; a null callback unregisters it. After it
 * returns with null, the old callback is not called again. */
void EliteSetChangeCallback(UsbServerHandle handle, UsbServerChangeFn callback, void* context);

/* bool: a search for servers was sent and the answers collected. */
int EliteSendSearch(UsbServerHandle handle);
/* bool: the walk stands on the first server found. */
int EliteInitDeviceIteration(UsbServerHandle handle);
/* bool: the walk moved to the next server. */
int EliteGetNextDevice(UsbServerHandle handle);

const char* EliteGetDeviceName(UsbServerHandle handle);
uint32_t EliteGetIPAddress(UsbServerHandle handle);
const char* EliteGetCharIPAddress(UsbServerHandle handle);
/* A value that stands for the server's MAC address; ordwin passes it on. */
uint32_t EliteGetMacAddress(UsbServerHandle handle);
/* bool: the server takes its address by DHCP. */
int EliteGetDHCP(UsbServerHandle handle);

/* 0 when the device on `port` is free to attach. */
int EliteGetUsbDeviceOccupyState(UsbServerHandle handle, int port);
/* bool; ordwin passes the server's address and MAC value as read, the
 * port, then 0, 0, 0. */
int EliteConnectUSBDevice(UsbServerHandle handle, uint32_t address, uint32_t mac, int port, int reserved1,
                          int reserved2, int reserved3);
/* Detaches every device attached through this handle; ordwin passes 0, 1. */
void EliteDisconnectAllUSBDevice(UsbServerHandle handle, int reserved, int all);

/* The set-up calls name the server by its dotted address text (as
 * EliteGetCharIPAddress gave it, at most 20 bytes); each returns bool. */
int EliteSetUpDHCP(UsbServerHandle handle, const char* server, uint8_t dhcp);
int EliteSetUpIPAddress(UsbServerHandle handle, const char* server, uint32_t address);
int EliteSetUpSubnet(UsbServerHandle handle, const char* server, uint32_t mask);
int EliteSetUpParameter(UsbServerHandle handle, const char* server, uint8_t flag1, uint8_t flag2);

#ifdef __cplusplus
}
#endif

#endif
