/*
 * Turns an adaptor result code into a message by a linear search of one constant table that has a
 * text column for each flavour. A code without a text gets the flavour's general message, so the
 * caller has something to show for any number.
 */
#include "gpib/GpibErrorTexts.h"

#include <array>

namespace harlo::gpib {

namespace {
// Codes stand as the adaptor returns them, with driver error numbers negated: kEabo, 6, is looked
// up as -6. Those from -100 down are the adaptor's own, defined in GpibCodes.h.
struct ErrorText {
    int code;
    const char* ni;  // nullptr: the default text
    const char* ics;
};

// The size is written out, so it has to grow with a new entry. Order does not matter to the
// search, as no code appears twice.
constexpr std::array<ErrorText, 17> kTexts = {{
    {0, "NI: The specified board is not installed or configured properly.",
     "ICS: The specified board is not installed or configured properly."},
    {-1, "NI: The GPIB board must be Controller-in-Charge.",
     "ICS: The gpib board must be Controller-in-Charge."},
    {-2,
     "NI: Timeout occurred during FOPEN. Make sure the instrument is powered on,\nconnected to the "
     "bus and at the primary address specified.",
     "ICS: An error occurred while writing to the gpib board."},
    {-3, "NI: GPIB board is not Controller-In-Charge and is not properly addressing itself.",
     "ICS: Gpib board is not Controller-In-Charge and is not properly addressing itself."},
    {-4, "NI: Invalid argument passed to function call.",
     "ICS: Invalid argument passed to function call."},
    {-5, "NI: GPIB board does not have System Controller capability.",
     "ICS: Gpib board does not have System Controller capability."},
    {-6, "NI: An I/O operation has been canceled mostly likely due to a timeout.",
     "ICS: An I/O operation has been canceled mostly likely due to a timeout."},
    {-7, "NI: No GPIB board exists at the I/O address specified.",
     "ICS: No gpib board exists at the I/O address specified."},
    {-8, "NI: A system DMA error occurred.", "ICS: A system DMA error occurred."},
    {-10,
     "NI: An asynchronous operation has not completed. Use STOPASYNC to stop asynchronous "
     "operations.",
     "ICS: An asynchronous operation has not completed.  Use STOPASYNC to stop asynchronous "
     "operations."},
    {-11, "NI: GPIB board is not configured to handle this operation.",
     "ICS: Gpib board is not configured to handle this operation."},
    {-12, "NI: An error occurred during a file operation.",
     "ICS: An error occurred during a file operation."},
    {-14, "NI: A GPIB bus error occurred most likely a timeout.", "ICS: A timeout occurred."},
    {-15,
     "NI: One or more serial poll status bytes have been discarded due to a lack of storage space.",
     "ICS: One or more serial poll status bytes have been discarded due to a lack of storage "
     "space."},
    {-100, "NI: The maximum Timeout is 1000 seconds.", "ICS: The maximum Timeout is 1000 seconds."},
    {-200, "NI: A device was not found at the specified primary address.", nullptr},
    {-1000, nullptr, "ICS: Asynchronous operation is not suppoorted."},
}};
}  // namespace

std::string translateErrorCode(GpibFlavour flavour, int code) {
    const bool ni = flavour == GpibFlavour::Ni;
    for (const ErrorText& entry : kTexts) {
        const char* text = ni ? entry.ni : entry.ics;
        // Both tests must hold, so a listed code without a text for this flavour also ends in the
        // general message: -1000 under NI gives "NI: A GPIB error occurred."
        if (entry.code == code && text) return text;
    }
    return ni ? "NI: A GPIB error occurred." : "ICS: A gpib error occurred.";
}

}  // namespace harlo::gpib
