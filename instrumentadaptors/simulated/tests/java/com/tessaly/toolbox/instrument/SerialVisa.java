package com.tessaly.toolbox.instrument;

/** A serial-port target: the simulated VISA back end accepts only ASRL resources for it. */
public class SerialVisa {
    public void queueAction(int value) {}
}
