package com.tessaly.toolbox.instrument;

import java.util.Arrays;
import java.util.Objects;

/** A small tally of named checks; the closing line reads "N passed, N failed". */
final class Check {
    interface Body {
        void run() throws Exception;
    }

    private int passed;
    private int failed;
    private String current = "";

    void test(String name, Body body) {
        current = name;
        final int before = failed;
        try {
            body.run();
        } catch (Throwable t) {
            fail("threw " + t);
        }
        System.out.println((failed == before ? "ok   " : "FAIL ") + name);
    }

    void equal(String what, Object expected, Object actual) {
        final boolean same = expected instanceof Object[] && actual instanceof Object[]
                ? Arrays.deepEquals((Object[]) expected, (Object[]) actual)
                : Objects.deepEquals(expected, actual);
        if (same) {
            passed++;
        } else {
            fail(what + ": expected <" + show(expected) + "> but got <" + show(actual) + ">");
        }
    }

    void isTrue(String what, boolean condition) {
        if (condition) {
            passed++;
        } else {
            fail(what);
        }
    }

    private void fail(String message) {
        failed++;
        System.out.println("  " + current + ": " + message);
    }

    private static String show(Object value) {
        if (value instanceof Object[]) return Arrays.deepToString((Object[]) value);
        if (value instanceof byte[]) return Arrays.toString((byte[]) value);
        if (value instanceof short[]) return Arrays.toString((short[]) value);
        if (value instanceof int[]) return Arrays.toString((int[]) value);
        if (value instanceof float[]) return Arrays.toString((float[]) value);
        if (value instanceof double[]) return Arrays.toString((double[]) value);
        if (value instanceof char[]) return Arrays.toString((char[]) value);
        return String.valueOf(value);
    }

    int finish() {
        System.out.println(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
