// The streaming plug-in of NI-845x SPI masters.
#include "jnikit/AdaptorExports.h"
#include "spi/ni845x/Ni845xDevice.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqni845xspidev)

extern "C" __attribute__((visibility("default"))) bool createDevice(
    quendel::interfaces::device::IDeviceHost* host,
    quendel::interfaces::device::IControl** device) {
    *device = new tqni845xspidev::Device(host);
    // The device belongs to the caller, who ends it with destroy(); its handles stay 0 until
    // open() runs.
    return true;
}
