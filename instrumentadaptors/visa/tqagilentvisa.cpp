// tqagilentvisa: the natives of VisaAGILENT over the vendor's VISA library "agvisa32" (its
// agvisa32.dll), or what the TQAGILENTVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqagilentvisa)

#define VISA_JAVA_CLASS VisaAGILENT
#define VISA_FLAVOUR Agilent
#define VISA_DRIVER_SETTING "TQAGILENTVISA_DRIVER"
#define VISA_DEFAULT_LIBRARY "agvisa32"
#include "visa/VisaNatives.inc"
