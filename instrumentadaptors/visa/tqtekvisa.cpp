// tqtekvisa: the natives of VisaTEK over the vendor's VISA library "VISA64" (its VISA64.dll), or
// what the TQTEKVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"
#include "visa/VisaAdaptor.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqtekvisa)

namespace {
harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user);

harlo::visa::VisaAdaptor& visaAdaptor() {
    static harlo::visa::VisaAdaptor adaptor(
        harlo::visa::VisaFlavour::Tek, harlo::jnikit::librarySetting("TQTEKVISA_DRIVER", "VISA64"),
        &onEvent);
    return adaptor;
}

harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user) {
    return visaAdaptor().OnEvent(vi, type, event, user);
}
}  // namespace

#define VISA_JAVA_CLASS VisaTEK

#include "visa/VisaNatives.inc"
