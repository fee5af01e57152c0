package com.tessaly.toolbox.instrument;

/**
 * End-to-end checks of tqagilentgpib against the simulated SICL library: GPIB units 7 and 8
 * (and a serial unit 2), a meter at 7,5, an instrument at 7,9 with a 300-byte "*IDN?" answer,
 * a source at 8,3. Argument: none, or "missing" when the library cannot be loaded.
 */
public final class SiclAdaptorTest {
    private static final String DMM = "TESSALY,SIM-DMM,SN0005,1.0\n";
    private static final String MISSING_BOARD =
            "AGILENT: The specified board is not installed or configured properly.";
    private static final int BAD_ARGUMENT = -4;
    private static final int TIMEOUT = -15;
    private static final int IO_ERROR = -17;
    private static final int BAD_SESSION = -30;

    private final Check check = new Check();
    private final GpibAGILENT gpib = new GpibAGILENT();

    public static void main(String[] args) {
        final SiclAdaptorTest test = new SiclAdaptorTest();
        System.exit(args.length > 0 && args[0].equals("missing") ? test.runMissing() : test.run());
    }

    private int run() {
        check.test("CreateWriteAndRead", this::createWriteRead);
        check.test("TimeoutsInWholeMilliseconds", this::timeouts);
        check.test("CreateFailureIsReported", this::createFailure);
        check.test("TextReadsKeepEveryByteAndEndFlags", this::textReads);
        check.test("BinaryReadsHonourTypeCodes", this::binaryReads);
        check.test("CountsAreCheckedAgainstTheData", this::counts);
        check.test("TerminationFromTheObjectsFields", this::termination);
        check.test("SerialAndParallelPolls", this::polls);
        check.test("BusLines", this::lines);
        check.test("FailuresAndCloseThatCannotGoLocal", this::failures);
        check.test("FindBoardsAndInstruments", this::find);
        check.test("ErrorTextsAndHardwareInfo", this::texts);
        return check.finish();
    }

    private int runMissing() {
        check.test("MissingLibraryLooksLikeMissingBoard", () -> {
            check.equal("create", 0, gpib.Create(7, 5, 0, 10.0, 1, 0));
            check.equal("boards", null, gpib.FindBoards());
            check.equal("scan", null, gpib.FindInstruments(null, null));
            check.equal("read", new Object[] {-24}, gpib.Read(1, 10));
            check.equal("write", -24, gpib.Write(1, "*IDN?", 5, 1));
            check.equal("lines", 0, gpib.Lines(0, 7, 5));
            check.equal("text", MISSING_BOARD, gpib.TranslateErrorCode(0, -24));
        });
        return check.finish();
    }

    private int open(int unit, int address) {
        final int id = gpib.Create(unit, address, 0, 10.0, 1, 0);
        if (id <= 0) throw new IllegalStateException("Create gave " + id);
        return id;
    }

    private void send(int id, String text) {
        check.equal("write " + text, text.length(), gpib.Write(id, text, text.length(), 1));
    }

    private void createWriteRead() {
        final int id = open(7, 5);
        send(id, "*IDN?");
        check.equal("answer", new Object[] {DMM, 1}, gpib.Read(id, 100));
        check.equal("missing unit", 0, gpib.Create(3, 5, 0, 10.0, 1, 0));
        check.equal("close", 1, gpib.Close(id));
    }

    private void timeouts() {
        final int id = gpib.Create(7, 5, 0, 0.25, 1, 0);
        check.equal("create 0.25 s", 0.25, gpib.GetDouble(id, 5));
        check.equal("set 1.5 ms", 1, gpib.SetDouble(id, 5, 0.0015));
        check.equal("whole ms", 0.001, gpib.GetDouble(id, 5));
        check.equal("property 1 sets too", 1, gpib.SetDouble(id, 1, 2.5));
        check.equal("read back", 2.5, gpib.GetDouble(id, 5));
        check.equal("too long", -100, gpib.SetDouble(id, 5, 1000.5));
        check.equal("not a number", BAD_ARGUMENT, gpib.SetDouble(id, 5, Double.NaN));
        check.equal("negative", BAD_ARGUMENT, gpib.SetDouble(id, 5, -1.0));
        check.equal("unchanged", 2.5, gpib.GetDouble(id, 5));
        check.equal("other property", (double) BAD_ARGUMENT, gpib.GetDouble(id, 2));
        check.equal("create too long", -100, gpib.Create(7, 5, 0, 2000.0, 1, 0));
        gpib.Close(id);
    }

    private void createFailure() {
        final int id = open(7, 5);
        send(id, "SIM:FAIL iremote 17");
        check.equal("remote fails", IO_ERROR, gpib.Create(7, 5, 0, 10.0, 1, 0));
        send(id, "SIM:FAIL iclear 15");
        check.equal("clear fails", TIMEOUT, gpib.Create(7, 5, 0, 10.0, 1, 0));
        gpib.Close(id);
    }

    private void textReads() {
        final int id = open(7, 5);
        send(id, "abcdef");
        check.equal("count reached", new Object[] {"abc", 0}, gpib.Read(id, 3));
        check.equal("end", new Object[] {"def", 1}, gpib.Read(id, 10));
        check.equal("zero byte", 5, gpib.WriteBinaryByte(id, new byte[] {'a', 'b', 0, 'c', 'd'}, 0, 1));
        check.equal("ends at zero", new Object[] {"ab", 1}, gpib.Read(id, 10));
        gpib.WriteBinaryByte(id, new byte[] {'x', (byte) 0xE9, (byte) 0xC0}, 0, 1);
        check.equal("bytes as characters", new Object[] {"x\u00E9\u00C0", 1}, gpib.Read(id, 10));
        check.equal("nothing waiting", new Object[] {TIMEOUT}, gpib.Read(id, 10));
        gpib.Close(id);
    }

    private void binaryReads() {
        final int id = open(7, 5);
        check.equal("ints out", 8, gpib.WriteBinaryInt(id, new int[] {1, -2}, 0, 1));
        check.equal("ints in", new Object[] {new int[] {1, -2}, 2, 1}, gpib.ReadBinary(id, 2, 2));
        check.equal("doubles out", 16, gpib.WriteBinaryDouble(id, new double[] {0.5, -3.25}, 0, 1));
        check.equal("doubles in", new Object[] {new double[] {0.5, -3.25}, 2, 1}, gpib.ReadBinary(id, 2, 4));
        check.equal("chars out", 4, gpib.WriteBinaryChar(id, new char[] {'A', '\u00E9'}, 0, 1));
        check.equal("chars in", new Object[] {new char[] {'A', '\u00E9'}, 2, 1}, gpib.ReadBinary(id, 2, 5));
        check.equal("shorts out", 6, gpib.WriteBinaryShort(id, new short[] {1, 2, 3}, 0, 1));
        check.equal("partial", new Object[] {new float[] {Float.intBitsToFloat(0x00020001), 0f}, 1, 1},
                gpib.ReadBinary(id, 2, 3));
        check.equal("floats out", 4, gpib.WriteBinaryFloat(id, new float[] {1.5f}, 0, 1));
        check.equal("unknown type", new Object[] {null, 0, 0}, gpib.ReadBinary(id, 1, 6));
        gpib.Close(id);
    }

    private void counts() {
        final int id = open(7, 5);
        check.equal("count beyond text", BAD_ARGUMENT, gpib.Write(id, "abc", 10, 1));
        check.equal("negative count", BAD_ARGUMENT, gpib.Write(id, "abc", -1, 1));
        check.equal("null text", BAD_ARGUMENT, gpib.Write(id, null, 0, 1));
        check.equal("null array", BAD_ARGUMENT, gpib.WriteBinaryByte(id, null, 0, 1));
        check.equal("negative read", new Object[] {BAD_ARGUMENT}, gpib.Read(id, -1));
        check.equal("negative binary", new Object[] {BAD_ARGUMENT}, gpib.ReadBinary(id, -1, 0));
        check.equal("nothing was sent", new Object[] {TIMEOUT}, gpib.Read(id, 10));
        check.equal("part of the text", 2, gpib.Write(id, "abc", 2, 1));
        check.equal("two bytes", new Object[] {"ab", 1}, gpib.Read(id, 10));
        gpib.Close(id);
    }

    private void termination() {
        final int id = open(7, 5);
        gpib.eosCharCode = '\n';
        check.equal("mode 1", 1, gpib.Set(id, 2, 1));
        send(id, "ab\ncd");
        check.equal("stops at newline", new Object[] {"ab\n", 0}, gpib.Read(id, 10));
        check.equal("rest", new Object[] {"cd", 1}, gpib.Read(id, 10));
        check.equal("mode 0", 1, gpib.Set(id, 2, 0));
        send(id, "ab\ncd");
        check.equal("off", new Object[] {"ab\ncd", 1}, gpib.Read(id, 10));
        gpib.eosMode = 2;
        check.equal("character", 1, gpib.Set(id, 3, 'c'));
        send(id, "abcd");
        check.equal("stops at c", new Object[] {"abc", 0}, gpib.Read(id, 10));
        gpib.Read(id, 10);
        gpib.eosMode = 0;
        check.equal("character with mode 0", 1, gpib.Set(id, 3, 'b'));
        send(id, "abcd");
        check.equal("still off", new Object[] {"abcd", 1}, gpib.Read(id, 10));
        check.equal("other mode", 1, gpib.Set(id, 2, 7));
        check.equal("other property", 1, gpib.Set(id, 9, 1));
        gpib.Close(id);
    }

    private void polls() {
        final int id = open(7, 5);
        send(id, "SIM:STB 66");
        check.equal("status byte", 66, gpib.SPoll(id));
        check.equal("configure line 3", 1, gpib.PPollConfig(id, 3, 1, 7));
        check.equal("answers on line 3", 4, gpib.PPoll(id, 0));
        check.equal("unconfigure", 1, gpib.PPollConfig(id, 0, 0, 7));
        check.equal("silent", 0, gpib.PPoll(id, 0));
        check.equal("line 9", BAD_ARGUMENT, gpib.PPollConfig(id, 9, 0, 7));
        check.equal("sense 2", BAD_ARGUMENT, gpib.PPollConfig(id, 1, 2, 7));
        gpib.Close(id);
        check.equal("closed session", new Object[] {BAD_SESSION}, gpib.Read(id, 1));
    }

    private void lines() {
        check.equal("REN", 1, gpib.Lines(0, 7, 5));
        check.equal("SRQ", 1, gpib.Lines(0, 7, 6));
        check.equal("DAV", 0, gpib.Lines(0, 7, 1));
        check.equal("EOI", 0, gpib.Lines(0, 7, 8));
        check.equal("line 9", 0, gpib.Lines(0, 7, 9));
        check.equal("missing unit", 0, gpib.Lines(0, 3, 5));
    }

    private void failures() {
        final int id = open(7, 5);
        send(id, "SIM:FAIL iclear 17");
        check.equal("clear", IO_ERROR, gpib.Clear(id));
        check.equal("clear again", 1, gpib.Clear(id));
        send(id, "SIM:FAIL itrigger 15");
        check.equal("trigger", TIMEOUT, gpib.Trigger(id));
        send(id, "SIM:FAIL ireadstb 17");
        check.equal("poll", IO_ERROR, gpib.SPoll(id));
        send(id, "SIM:FAIL iread 17");
        send(id, "data");
        check.equal("read", new Object[] {IO_ERROR}, gpib.Read(id, 10));
        send(id, "SIM:FAIL ilocal 17");
        check.equal("close reports go-to-local", IO_ERROR, gpib.Close(id));
        check.equal("closed all the same", BAD_SESSION, gpib.Clear(id));
        check.equal("stop", 1, gpib.StopAsync(id));
    }

    private void find() {
        check.equal("boards", new int[] {7, 8}, gpib.FindBoards());
        check.equal("find", null, gpib.Find());
        final Object[] found = gpib.FindInstruments(null, null);
        check.equal("three instruments", 9, found == null ? 0 : found.length);
        if (found == null || found.length != 9) return;
        check.equal("meter", new Object[] {7, 5, DMM},
                new Object[] {found[0], found[1], found[2]});
        final String scope = "TESSALY,SIM-SCOPE,SN0009," + "x".repeat(275) + "\n";
        check.equal("long answer", new Object[] {7, 9, scope.substring(0, 255)},
                new Object[] {found[3], found[4], found[5]});
        check.equal("source", new Object[] {8, 3, "TESSALY,SIM-SRC,SN0003,1.0\n"},
                new Object[] {found[6], found[7], found[8]});
    }

    private void texts() {
        check.equal("zero", MISSING_BOARD, gpib.TranslateErrorCode(0, 0));
        check.equal("-24", MISSING_BOARD, gpib.TranslateErrorCode(0, -24));
        check.equal("timeout", "AGILENT: A timeout occurred.  Error could be due to bad device address or state.",
                gpib.TranslateErrorCode(0, -15));
        check.equal("too long", "AGILENT: The maximum Timeout is 1000 seconds.", gpib.TranslateErrorCode(0, -100));
        check.equal("other", "AGILENT: A gpib error occurred.", gpib.TranslateErrorCode(0, -99));
        check.equal("dll", "sicl32.dll", gpib.HwInfo(3));
        check.equal("driver", "Agilent Technologies GPIB Driver", gpib.HwInfo(4));
        check.equal("family", "AGILENT-488", gpib.HwInfo(0));
    }
}
