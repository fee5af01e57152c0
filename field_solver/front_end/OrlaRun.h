#pragma once

// The road of one orlaRun run; returns the exit status. kOrlaAbnormalEnd asks the program to
// abort (after its message): over-long paths and lost memory end the run that way.
int orlaRunMain(int argc, char** argv);
