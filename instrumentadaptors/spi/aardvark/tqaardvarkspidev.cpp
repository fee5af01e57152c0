// The streaming plug-in of Aardvark SPI masters.
#include "jnikit/AdaptorExports.h"
#include "spi/aardvark/AardvarkDevice.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqaardvarkspidev)

namespace {

// One binding per process, as the vendor's layer keeps it; opened at the first vendor call.
spidev::AardvarkLibrary& library() {
    static spidev::AardvarkLibrary instance(spidev::AardvarkLibrary::defaultName());
    return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool createDevice(
    quendel::interfaces::device::IDeviceHost* host,
    quendel::interfaces::device::IControl** device) {
    *device = new tqaardvarkspidev::Device(host, library());
    return true;
}
