// tqtekvisa: the natives of VisaTEK over the vendor's VISA library "VISA64" (its VISA64.dll), or
// what the TQTEKVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqtekvisa)

#define VISA_JAVA_CLASS VisaTEK
#define VISA_FLAVOUR Tek
#define VISA_DRIVER_SETTING "TQTEKVISA_DRIVER"
#define VISA_DEFAULT_LIBRARY "VISA64"
#include "visa/VisaNatives.inc"
