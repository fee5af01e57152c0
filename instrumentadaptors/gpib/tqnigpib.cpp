// tqnigpib: the natives of GpibNI over NI-488.2. The driver library is "ni4882" (the vendor's
// ni4882.dll), or what the TQNIGPIB_DRIVER environment variable names.
#include "gpib/GpibAdaptor.h"
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqnigpib)

namespace {
int completion(int ud, int sta, int err, long cnt, void* refData);

harlo::gpib::GpibAdaptor& gpibAdaptor() {
    static harlo::gpib::GpibAdaptor adaptor(
        harlo::gpib::GpibFlavour::Ni, harlo::jnikit::librarySetting("TQNIGPIB_DRIVER", "ni4882"),
        &completion);
    return adaptor;
}

int completion(int ud, int sta, int err, long cnt, void* refData) {
    return gpibAdaptor().OnCompletion(ud, sta, err, cnt, refData);
}
}  // namespace

#define GPIB_JAVA_CLASS GpibNI
#include "gpib/GpibNatives.inc"
