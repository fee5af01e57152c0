// tqnivisa: the natives of VisaNI over the vendor's VISA library "visa64" (its visa64.dll), or what
// the TQNIVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"
#include "visa/VisaAdaptor.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqnivisa)

namespace {
harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user);

harlo::visa::VisaAdaptor& visaAdaptor() {
    static harlo::visa::VisaAdaptor adaptor(
        harlo::visa::VisaFlavour::Ni, harlo::jnikit::librarySetting("TQNIVISA_DRIVER", "visa64"),
        &onEvent);
    return adaptor;
}

harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user) {
    return visaAdaptor().OnEvent(vi, type, event, user);
}
}  // namespace

#define VISA_JAVA_CLASS VisaNI
#define VISA_HAS_PXI
#include "visa/VisaNatives.inc"
