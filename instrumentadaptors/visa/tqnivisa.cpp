// tqnivisa: the natives of VisaNI over the vendor's VISA library "visa64" (its visa64.dll), or what
// the TQNIVISA_DRIVER environment variable names.
#include "jnikit/AdaptorExports.h"

HARLO_ADAPTOR_DATA_EXPORTS(tqnivisa)

#define VISA_JAVA_CLASS VisaNI
#define VISA_HAS_PXI
#define VISA_FLAVOUR Ni
#define VISA_DRIVER_SETTING "TQNIVISA_DRIVER"
#define VISA_DEFAULT_LIBRARY "visa64"
#include "visa/VisaNatives.inc"
