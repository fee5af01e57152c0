// tqagilentvisa: the natives of VisaAGILENT over the vendor's VISA library "agvisa32" (its
// agvisa32.dll), or what the TQAGILENTVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"
#include "visa/VisaAdaptor.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqagilentvisa)

namespace {
harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user);

harlo::visa::VisaAdaptor& visaAdaptor() {
    static harlo::visa::VisaAdaptor adaptor(
        harlo::visa::VisaFlavour::Agilent,
        harlo::jnikit::librarySetting("TQAGILENTVISA_DRIVER", "agvisa32"), &onEvent);
    return adaptor;
}

harlo::visa::ViStatus onEvent(harlo::visa::ViSession vi, harlo::visa::ViEventType type,
                              harlo::visa::ViEvent event, void* user) {
    return visaAdaptor().OnEvent(vi, type, event, user);
}
}  // namespace

#define VISA_JAVA_CLASS VisaAGILENT

#include "visa/VisaNatives.inc"
