#include <cstdlib>
#include <sstream>

#include "SimGpibBus.h"

namespace harlo::sim {

namespace {
void queueText(std::deque<unsigned char>& out, const std::string& text) {
    out.assign(text.begin(), text.end());
    out.push_back('\n');
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Numbers in SIM: commands may be written in decimal or with a 0x prefix.
int number(const std::string& word) {
    return static_cast<int>(std::strtol(word.c_str(), nullptr, 0));
}
}  // namespace

// One written message. "*IDN?" queues the identity; "SIM:" commands steer the simulation or
// report what the controller configured; anything else is queued back as it came (a loopback).
void SimGpibBus::command(Descriptor& d, Instrument& inst, const std::string& text,
                         const unsigned char* buf, long cnt) {
    std::istringstream words(text);
    std::string head;
    words >> head;
    std::string arg1, arg2;
    words >> arg1 >> arg2;

    if (text == "*IDN?" || (inst.legacy && text == "ID?")) {
        queueText(inst.output, inst.ident);
    } else if (head == "SIM:FAIL") {
        inst.failures[arg1] = number(arg2);  // "SIM:FAIL ibrd 6": the next ibrd fails with EABO
    } else if (head == "SIM:EOS?") {
        queueText(inst.output, std::to_string(d.eos));
    } else if (head == "SIM:PPC?") {
        queueText(inst.output, std::to_string(d.ppc));
    } else if (head == "SIM:TMO?") {
        queueText(inst.output, std::to_string(d.tmo));
    } else if (head == "SIM:EOT?") {
        queueText(inst.output, std::to_string(d.eot));
    } else if (head == "SIM:TRG?") {
        queueText(inst.output, std::to_string(inst.triggers));
    } else if (head == "SIM:LINES") {
        lines_[d.board] = number(arg1);
    } else if (head == "SIM:IST") {
        inst.ist = number(arg1) != 0;
    } else if (head == "SIM:DELAY") {
        asyncDelay_ = std::chrono::milliseconds(number(arg1));
    } else if (!startsWith(text, "SIM:")) {
        inst.output.assign(buf, buf + cnt);
    }
}

}  // namespace harlo::sim
