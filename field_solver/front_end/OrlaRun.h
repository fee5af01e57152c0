#pragma once

// The road of one orlaRun run; returns the exit status. kOrlaAbnormalEnd asks the program to
// abort (after its message), as the original did for over-long paths and lost memory.
int orlaRunMain(int argc, char** argv);
