package com.tessaly.toolbox.testmeas.util;

/** Test-side stand-in for the host's measurement exception that the NI-845x adaptor throws. */
public class TMException extends Exception {
    public TMException(String message) {
        super(message);
    }
}
