// The converter plug-in of the SPI channel.
#include "converter/ZorvicConverter.h"
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqspiconverter)

extern "C" __attribute__((visibility("default"))) bool createConverter(
    quendel::interfaces::converter::IConverter** converter) {
    *converter = new instrument::ZorvicConverter();
    return true;
}
