package com.tessaly.toolbox.instrument;

import java.util.ArrayList;
import java.util.List;

/** A queueAction target that records what arrives and on which thread. */
final class AsyncRecorder {
    private final List<Integer> values = new ArrayList<>();
    private Thread lastThread;

    public synchronized void queueAction(int value) {
        values.add(value);
        lastThread = Thread.currentThread();
        notifyAll();
    }

    /** The values once n have arrived, or what arrived within the time. */
    synchronized List<Integer> await(int n, long millis) throws InterruptedException {
        final long end = System.currentTimeMillis() + millis;
        while (values.size() < n) {
            final long left = end - System.currentTimeMillis();
            if (left <= 0) break;
            wait(left);
        }
        return new ArrayList<>(values);
    }

    synchronized Thread lastThread() {
        return lastThread;
    }
}
