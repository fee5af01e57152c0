// tqicsgpib: the natives of GpibICS over ICS GPIB-32. The driver library is "GPIB-32" (the
// vendor's GPIB-32.dll), or what the TQICSGPIB_DRIVER environment variable names.
#include "gpib/GpibAdaptor.h"
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqicsgpib)

namespace {
harlo::gpib::GpibAdaptor& gpibAdaptor() {
    static harlo::gpib::GpibAdaptor adaptor(
        harlo::gpib::GpibFlavour::Ics, harlo::jnikit::librarySetting("TQICSGPIB_DRIVER", "GPIB-32"),
        nullptr);
    return adaptor;
}
}  // namespace

#define GPIB_JAVA_CLASS GpibICS
#include "gpib/GpibNatives.inc"
