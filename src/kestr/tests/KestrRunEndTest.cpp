// The one box of a KESTR run that did not end well: how it ended, then what the results folder
// holds now. A run that ended well with results gets none.
#include "kestr/KestrRunEnd.h"

#include <gtest/gtest.h>

namespace kestr {
namespace {

TEST(KestrRunEndBox, SaysHowTheRunEndedAndWhatTheFolderHolds) {
    using Way = KestrRunEnd::Way;
    const QString head = "KESTR Run Case::";
    const struct {
        KestrRunEnd end;
        KestrEarlierResults::Settled settled;  // written, replaced, put back
        QString box;
    } cases[] = {
        {{Way::Finished, 0}, {{"a.dat"}, {"a.dat"}, {}}, ""},
        // Ended well with nothing written and nothing earlier: the result load says what is
        // missing.
        {{Way::Finished, 0}, {}, ""},
        {{Way::Finished, 0},
         {{}, {}, {"a.dat"}},
         head + "The KESTR run ended without writing results in /r; the earlier results there "
                "are back in place (Load Results shows them)."},
        {{Way::Crashed, 1},
         {{"a.dat", "n.bin"}, {"a.dat"}, {"b.dat"}},
         head + "The KESTR engine crashed during its run in /r; it wrote a.dat, n.bin, which may "
                "be incomplete; the earlier files of those names are replaced: a.dat; the "
                "earlier results it did not replace are back in place: b.dat."},
        {{Way::Stopped, 1},
         {{}, {}, {"b.dat"}},
         head + "The KESTR run in /r was stopped before it ended; it wrote no results; the "
                "earlier results it did not replace are back in place: b.dat."},
        {{Way::Finished, 2},
         {{"a.dat"}, {"a.dat"}, {}},
         head + "The KESTR engine ended its run in /r with exit code 2; it wrote a.dat, which "
                "may be incomplete; the earlier files of those names are replaced: a.dat."},
        {{Way::Crashed, 1},
         {},
         head + "The KESTR engine crashed during its run in /r; it wrote no results; there were "
                "no earlier results."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        EXPECT_EQ(KestrRunEndBox(c.end, "/r", c.settled).toStdString(), c.box.toStdString());
    }
}

}  // namespace
}  // namespace kestr
