package com.tessaly.toolbox.instrument;

import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

/**
 * End-to-end checks of a GPIB adaptor against the simulated vendor library: board 0 holds
 * instruments at addresses 5 and 9, board 1 a legacy one at 3 that answers only "ID?".
 * Argument: NI or ICS.
 */
public final class GpibAdaptorTest {
    private static final String DMM = "TESSALY,SIM-DMM,SN0005,1.0\n";
    private static final int EARG = -4;
    private static final int EABO = -6;

    private final Check check = new Check();
    private final boolean ni;
    private final GpibNatives gpib;

    private GpibAdaptorTest(boolean ni) {
        this.ni = ni;
        this.gpib = ni ? new GpibNI() : new GpibICS();
    }

    public static void main(String[] args) {
        final boolean ni = args.length == 0 || args[0].equals("NI");
        System.exit(new GpibAdaptorTest(ni).run());
    }

    private int run() {
        check.test("CreateWithoutListener", this::createWithoutListener);
        check.test("CreateOnMissingBoard", this::createOnMissingBoard);
        check.test("IdnWriteAndRead", this::idnWriteAndRead);
        check.test("CountsAreCheckedAgainstTheData", this::countsChecked);
        check.test("TextEndsAtZeroByteAndKeepsEveryByte", this::textBytes);
        check.test("BinaryReadsHonourTypeCodes", this::binaryTypeCodes);
        check.test("BinaryReadOfPartialElements", this::binaryPartial);
        check.test("TimeoutsFollowTheTable", this::timeouts);
        check.test("EosWordsAreRebuilt", this::eosWords);
        check.test("EosTerminatesReads", this::eosTerminatesReads);
        check.test("ParallelPollConfiguration", this::parallelPoll);
        check.test("LinesNeedMonitoredAndAsserted", this::lines);
        check.test("PollsClearTriggerAndFailures", this::pollsAndFailures);
        check.test("FindBoardsAndInstruments", this::findBoardsAndInstruments);
        check.test("ManyBoardsDoNotOverflowTheScan", this::manyBoards);
        check.test("ErrorTextsAndHardwareInfo", this::texts);
        if (ni) {
            check.test("AsyncReadCompletesOnDriverThread", this::asyncRead);
            check.test("AsyncWriteSendsItsOwnCopy", this::asyncWrite);
            check.test("AsyncStartFailureIsReported", this::asyncStartFailure);
            check.test("StopAsyncAndCloseDuringTransfer", this::asyncStopAndClose);
            check.test("TargetIsReleasedAfterCompletion", this::targetReleased);
        } else {
            check.test("AsyncIsNotSupported", this::asyncNotSupported);
        }
        return check.finish();
    }

    private int open(int address) {
        final int ud = gpib.Create(0, address, 0, 10.0, 1, 0);
        if (ud <= 0) throw new IllegalStateException("Create gave " + ud);
        return ud;
    }

    private void command(int ud, String text) {
        check.equal("write " + text, text.length(), gpib.Write(ud, text, text.length()));
    }

    private String query(int ud, String text) {
        command(ud, text);
        final Object[] reply = gpib.Read(ud, 100);
        return reply.length == 2 ? ((String) reply[0]).trim() : "code " + reply[0];
    }

    private void createWithoutListener() {
        check.equal("no listener", ni ? -200 : -2, gpib.Create(0, 7, 0, 10.0, 1, 0));
    }

    private void createOnMissingBoard() {
        check.equal("missing board", ni ? 0 : -7, gpib.Create(5, 5, 0, 10.0, 1, 0));
    }

    private void idnWriteAndRead() {
        final int ud = open(5);
        check.equal("written", 5, gpib.Write(ud, "*IDN?", 5));
        check.equal("reply", new Object[] {DMM, 1}, gpib.Read(ud, 100));
        check.equal("nothing queued", new Object[] {EABO}, gpib.Read(ud, 100));
        check.equal("close", 1, gpib.Close(ud));
        check.equal("closed twice", 0, gpib.Close(ud));
    }

    private void countsChecked() {
        final int ud = open(5);
        check.equal("count beyond text", EARG, gpib.Write(ud, "*IDN?", 6));
        check.equal("negative count", EARG, gpib.Write(ud, "*IDN?", -1));
        check.equal("null text", EARG, gpib.Write(ud, null, 0));
        check.equal("negative read", new Object[] {EARG}, gpib.Read(ud, -1));
        check.equal("negative binary read", new Object[] {EARG}, gpib.ReadBinary(ud, -3, 1));
        check.equal("null array", EARG, gpib.WriteBinaryShort(ud, null));
        check.equal("prefix only", 3, gpib.Write(ud, "*IDN?", 3));
        check.equal("echo of prefix", new Object[] {"*ID", 1}, gpib.Read(ud, 10));
        gpib.Close(ud);
    }

    private void textBytes() {
        final int ud = open(5);
        check.equal("written", 5, gpib.WriteBinaryByte(ud, new byte[] {'A', 'B', 0, 'C', 'D'}));
        check.equal("text before zero", new Object[] {"AB", 1}, gpib.Read(ud, 10));
        gpib.WriteBinaryByte(ud, new byte[] {'A', 'B', 0, 'C', 'D'});
        final Object[] bin = gpib.ReadBinary(ud, 5, 0);
        check.equal("binary keeps zero", new byte[] {'A', 'B', 0, 'C', 'D'}, bin[0]);
        check.equal("binary count", 5, bin[1]);
        // 0xE9 0x80 0xFF are no valid modified UTF-8; each byte must arrive as its own char.
        gpib.WriteBinaryByte(ud, new byte[] {(byte) 0xE9, (byte) 0x80, 'x', (byte) 0xFF});
        check.equal("latin-1", new Object[] {"\u00e9\u0080x\u00ff", 1}, gpib.Read(ud, 10));
        gpib.Close(ud);
    }

    private void binaryTypeCodes() {
        final int ud = open(5);
        check.equal("shorts sent", 3, gpib.WriteBinaryShort(ud, new short[] {1, -2, 300}));
        check.equal("shorts", new Object[] {new short[] {1, -2, 300}, 3, 1}, gpib.ReadBinary(ud, 3, 1));
        check.equal("ints sent", 2, gpib.WriteBinaryInt(ud, new int[] {-70000, 0x12345678}));
        check.equal("ints", new Object[] {new int[] {-70000, 0x12345678}, 2, 1}, gpib.ReadBinary(ud, 2, 2));
        check.equal("floats sent", 2, gpib.WriteBinaryFloat(ud, new float[] {1.5f, -0.25f}));
        check.equal("floats", new Object[] {new float[] {1.5f, -0.25f}, 2, 1}, gpib.ReadBinary(ud, 2, 3));
        check.equal("doubles sent", 1, gpib.WriteBinaryDouble(ud, new double[] {Math.PI}));
        check.equal("doubles", new Object[] {new double[] {Math.PI}, 1, 1}, gpib.ReadBinary(ud, 1, 4));
        check.equal("chars sent", 3, gpib.WriteBinaryChar(ud, new char[] {'a', '\u00e9', '\u20ac'}));
        // Three chars are six bytes, little-endian: 'a' 0, 0xE9 0, 0xAC 0x20.
        check.equal("char bytes", new Object[] {new byte[] {'a', 0, (byte) 0xE9, 0, (byte) 0xAC, 0x20}, 6, 1},
                gpib.ReadBinary(ud, 6, 0));
        gpib.WriteBinaryChar(ud, new char[] {'a', '\u00e9', '\u20ac'});
        check.equal("chars", new Object[] {new char[] {'a', '\u00e9', '\u20ac'}, 3, 1}, gpib.ReadBinary(ud, 3, 5));
        gpib.WriteBinaryByte(ud, new byte[] {1, 2});
        check.equal("unknown type code", new Object[] {null, 0, 0}, gpib.ReadBinary(ud, 2, 6));
        check.equal("untouched by code 6", new Object[] {new byte[] {1, 2}, 2, 1}, gpib.ReadBinary(ud, 2, 0));
        gpib.Close(ud);
    }

    private void binaryPartial() {
        final int ud = open(5);
        gpib.WriteBinaryByte(ud, new byte[] {1, 0, 2, 0, 3});
        // Five bytes are two whole shorts; the array still has the length asked for.
        check.equal("partial", new Object[] {new short[] {1, 2, 0, 0}, 2, 1}, gpib.ReadBinary(ud, 4, 1));
        gpib.Close(ud);
    }

    private void timeouts() {
        final int ud = open(5);
        final Object[][] cases = {
            // seconds, expected code, seconds read back
            {0.5, 11, 1.0}, {1000.0, 17, 1000.0}, {0.0, 0, 0.0}, {-3.0, 0, 0.0}, {3e-5, 2, 3e-5}, {0.011, 8, 0.03},
        };
        for (Object[] c : cases) {
            check.equal("set " + c[0], 1, gpib.SetDouble(ud, 5, (Double) c[0]));
            check.equal("code of " + c[0], String.valueOf(c[1]), query(ud, "SIM:TMO?"));
            check.equal("read back " + c[0], c[2], gpib.GetDouble(ud, 5));
        }
        check.equal("above 1000 s", -100, gpib.SetDouble(ud, 5, 1000.5));
        check.equal("kept after refusal", 0.03, gpib.GetDouble(ud, 5));
        check.equal("text", (ni ? "NI: " : "ICS: ") + "The maximum Timeout is 1000 seconds.",
                gpib.TranslateErrorCode(0, -100));
        gpib.Close(ud);
    }

    private void eosWords() {
        final int ud = open(5);
        // property, value, NI word, ICS word
        final int[][] steps = {
            {2, 1, 0x400, 0x400},
            {3, 0x0A, 0x40A, 0x40A},
            {4, 8, 0x140A, 0x140A},
            {4, 7, 0x040A, 0x040A},
            {2, 0, 0x000A, 0},
            {3, 0x0D, 0x000D, 0x000D},
            {4, 8, 0x100D, 0},
            {2, 3, 0x1C0D, 0xC00},
            {2, 9, 0, 0},
        };
        for (int[] s : steps) {
            check.equal("set " + s[0] + "=" + s[1], 1, gpib.Set(ud, s[0], s[1]));
            check.equal("word after " + s[0] + "=" + s[1], String.valueOf(ni ? s[2] : s[3]),
                    query(ud, "SIM:EOS?"));
        }
        check.equal("eot", 1, gpib.Set(ud, 1, 0));
        check.equal("eot stored", "0", query(ud, "SIM:EOT?"));
        check.equal("other property", 1, gpib.Set(ud, 42, 5));
        gpib.Close(ud);
    }

    private void eosTerminatesReads() {
        final int ud = open(5);
        gpib.Set(ud, 2, 1);
        gpib.Set(ud, 3, '\n');
        gpib.WriteBinaryByte(ud, "ab\ncd".getBytes(StandardCharsets.US_ASCII));
        check.equal("up to EOS", new Object[] {"ab\n", 1}, gpib.Read(ud, 10));
        check.equal("rest", new Object[] {"cd", 1}, gpib.Read(ud, 10));
        gpib.Close(ud);
    }

    private void parallelPoll() {
        final int ud = open(5);
        check.equal("line 3 sense 1", 1, gpib.PPollConfig(ud, 3, 1, 0));
        check.equal("byte 0x6A", "106", query(ud, "SIM:PPC?"));
        check.equal("poll answers on line 3", 4, gpib.PPoll(0, ud));
        command(ud, "SIM:IST 0");
        check.equal("ist does not match sense", 0, gpib.PPoll(0, ud));
        check.equal("line 8 sense 0", 1, gpib.PPollConfig(ud, 8, 0, 0));
        check.equal("byte 0x67", "103", query(ud, "SIM:PPC?"));
        check.equal("poll answers on line 8", 0x80, gpib.PPoll(0, ud));
        check.equal("line 0", 1, gpib.PPollConfig(ud, 0, 1, 0));
        check.equal("unconfigured", "0", query(ud, "SIM:PPC?"));
        check.equal("no answer", 0, gpib.PPoll(0, ud));
        check.equal("line 9", EARG, gpib.PPollConfig(ud, 9, 1, 0));
        check.equal("sense 2", EARG, gpib.PPollConfig(ud, 1, 2, 0));
        command(ud, "SIM:IST 1");
        gpib.Close(ud);
    }

    private void lines() {
        final int ud = open(5);
        final int[][] cases = {{0x2020, 6, 1}, {0x0020, 6, 0}, {0x2000, 6, 0}, {0xFFFF, 9, 0}, {0x0101, 1, 1}, {0x8080, 8, 1}};
        for (int[] c : cases) {
            command(ud, "SIM:LINES " + c[0]);
            check.equal("word " + Integer.toHexString(c[0]) + " line " + c[1], c[2], gpib.Lines(0, ud, c[1]));
        }
        command(ud, "SIM:LINES " + 0x10FF);
        gpib.Close(ud);
    }

    private void pollsAndFailures() {
        final int ud = open(5);
        check.equal("nothing waiting", 0, gpib.SPoll(ud));
        command(ud, "*IDN?");
        check.equal("message available", 0x10, gpib.SPoll(ud));
        check.equal("clear", 1, gpib.Clear(ud));
        check.equal("cleared", new Object[] {EABO}, gpib.Read(ud, 10));
        check.equal("trigger", 1, gpib.Trigger(ud));
        check.equal("triggered", "1", query(ud, "SIM:TRG?"));
        command(ud, "SIM:FAIL ibclr 3");
        check.equal("clear fails", -3, gpib.Clear(ud));
        command(ud, "SIM:FAIL ibtrg 14");
        check.equal("trigger fails", -14, gpib.Trigger(ud));
        command(ud, "SIM:FAIL ibrsp 6");
        check.equal("spoll fails", -6, gpib.SPoll(ud));
        command(ud, "SIM:FAIL ibwrt 2");
        check.equal("write fails", -2, gpib.Write(ud, "*IDN?", 5));
        command(ud, "*IDN?");
        command(ud, "SIM:FAIL ibrd 6");
        check.equal("read fails", new Object[] {-6}, gpib.Read(ud, 100));
        command(ud, "SIM:FAIL ibrd 6");
        check.equal("binary read fails", new Object[] {-6}, gpib.ReadBinary(ud, 4, 2));
        gpib.Close(ud);
    }

    private void findBoardsAndInstruments() {
        check.equal("boards", new int[] {0, 1}, gpib.FindBoards());
        final Object[] found = gpib.FindInstruments(new int[] {0, 1}, new String[] {"*IDN?", "ID?"});
        check.equal("finds", new Object[] {
            0, 5, DMM, 0, 9, "TESSALY,SIM-SRC,SN0009,1.0\n", 1, 3, "LEGACY-PSU\n"}, found);
        check.equal("only the first query", new Object[] {0, 5, DMM, 0, 9, "TESSALY,SIM-SRC,SN0009,1.0\n"},
                gpib.FindInstruments(new int[] {0, 1}, new String[] {"*IDN?"}));
        check.equal("missing board", null, gpib.FindInstruments(new int[] {4}, new String[] {"*IDN?"}));
        check.equal("no boards", null, gpib.FindInstruments(new int[0], new String[] {"*IDN?"}));
        check.equal("find", null, gpib.Find());
    }

    private void manyBoards() {
        // More boards than the driver has slots for: 20 passes over board 0, 40 finds.
        final int[] boards = new int[20];
        final Object[] found = gpib.FindInstruments(boards, new String[] {"*IDN?"});
        check.equal("finds", 120, found == null ? 0 : found.length);
        check.equal("last", "TESSALY,SIM-SRC,SN0009,1.0\n", found == null ? null : found[119]);
    }

    private void texts() {
        final String p = ni ? "NI: " : "ICS: ";
        final Object[][] cases = {
            {0, p + "The specified board is not installed or configured properly."},
            {-2, ni ? "NI: Timeout occurred during FOPEN. Make sure the instrument is powered on,\n"
                    + "connected to the bus and at the primary address specified."
                    : "ICS: An error occurred while writing to the gpib board."},
            {-4, p + "Invalid argument passed to function call."},
            {-10, ni ? "NI: An asynchronous operation has not completed. Use STOPASYNC to stop asynchronous operations."
                     : "ICS: An asynchronous operation has not completed.  Use STOPASYNC to stop asynchronous operations."},
            {-14, ni ? "NI: A GPIB bus error occurred most likely a timeout." : "ICS: A timeout occurred."},
            {-9, ni ? "NI: A GPIB error occurred." : "ICS: A gpib error occurred."},
            {-13, ni ? "NI: A GPIB error occurred." : "ICS: A gpib error occurred."},
            {-200, ni ? "NI: A device was not found at the specified primary address." : "ICS: A gpib error occurred."},
            {-1000, ni ? "NI: A GPIB error occurred." : "ICS: Asynchronous operation is not suppoorted."},
        };
        for (Object[] c : cases) check.equal("code " + c[0], c[1], gpib.TranslateErrorCode(0, (Integer) c[0]));
        check.equal("type 3", "gpib-32.dll", gpib.HwInfo(3));
        check.equal("type 4", ni ? "NI-488" : "ICS Electronics GPIB Driver", gpib.HwInfo(4));
        check.equal("type 1", ni ? "NI-488" : "ICS-488", gpib.HwInfo(1));
    }

    private void asyncRead() throws InterruptedException {
        final int ud = open(5);
        command(ud, "*IDN?");
        final AsyncRecorder rec = new AsyncRecorder();
        check.equal("started", 1, gpib.ReadBinaryByteAsync(rec, ud, 100));
        check.equal("kind then value", Arrays.asList(0, DMM.length()), rec.await(2, 20000));
        check.isTrue("on a driver thread", rec.lastThread() != null && rec.lastThread() != Thread.currentThread());
        check.equal("data", DMM.getBytes(StandardCharsets.US_ASCII), gpib.GetAsyncReadData(ud, DMM.length()));
        check.equal("first bytes", "TESS".getBytes(StandardCharsets.US_ASCII), gpib.GetAsyncReadData(ud, 4));
        check.equal("more than delivered", null, gpib.GetAsyncReadData(ud, DMM.length() + 1));
        check.equal("negative count", null, gpib.GetAsyncReadData(ud, -1));
        check.equal("negative async count", EARG, gpib.ReadBinaryByteAsync(rec, ud, -1));
        // A short read ends without END: kind 1.
        gpib.WriteBinaryByte(ud, "0123456789".getBytes(StandardCharsets.US_ASCII));
        final AsyncRecorder part = new AsyncRecorder();
        check.equal("started part", 1, gpib.ReadBinaryByteAsync(part, ud, 4));
        check.equal("part kind", Arrays.asList(1, 4), part.await(2, 20000));
        check.equal("part data", "0123".getBytes(StandardCharsets.US_ASCII), gpib.GetAsyncReadData(ud, 4));
        // Done before the callback is armed: arming fires it at once.
        command(ud, "SIM:DELAY 0");
        command(ud, "*IDN?");
        final AsyncRecorder early = new AsyncRecorder();
        check.equal("started early", 1, gpib.ReadBinaryByteAsync(early, ud, 100));
        check.equal("early kind then value", Arrays.asList(0, DMM.length()), early.await(2, 20000));
        check.equal("early data", DMM.getBytes(StandardCharsets.US_ASCII), gpib.GetAsyncReadData(ud, DMM.length()));
        command(ud, "SIM:DELAY 30");
        gpib.Close(ud);
        check.equal("closed: nothing left", null, gpib.GetAsyncReadData(ud, 1));
    }

    private void asyncWrite() throws InterruptedException {
        final int ud = open(5);
        final byte[] data = "*IDN?".getBytes(StandardCharsets.US_ASCII);
        final AsyncRecorder rec = new AsyncRecorder();
        check.equal("started", 1, gpib.WriteBinaryByteAsync(rec, ud, data));
        Arrays.fill(data, (byte) 'X');  // the driver sends later; it must send what was given
        check.equal("kind then value", Arrays.asList(1, 5), rec.await(2, 20000));
        check.equal("reply to the original bytes", new Object[] {DMM, 1}, gpib.Read(ud, 100));
        check.equal("null data", EARG, gpib.WriteBinaryByteAsync(rec, ud, null));
        gpib.Close(ud);
    }

    private void asyncStartFailure() throws InterruptedException {
        final int ud = open(5);
        command(ud, "*IDN?");
        command(ud, "SIM:FAIL ibrda 6");
        final AsyncRecorder rec = new AsyncRecorder();
        check.equal("read start fails", EABO, gpib.ReadBinaryByteAsync(rec, ud, 100));
        command(ud, "SIM:FAIL ibwrta 14");
        check.equal("write start fails", -14, gpib.WriteBinaryByteAsync(rec, ud, new byte[] {1}));
        command(ud, "SIM:FAIL ibnotify 4");
        check.equal("notify fails", EARG, gpib.ReadBinaryByteAsync(rec, ud, 100));
        check.equal("no completion", 0, rec.await(1, 300).size());
        check.equal("reply still queued", new Object[] {DMM, 1}, gpib.Read(ud, 100));
        gpib.Close(ud);
    }

    private void asyncStopAndClose() throws InterruptedException {
        final int ud = open(5);
        check.equal("nothing to stop", 1, gpib.StopAsync(ud));
        command(ud, "SIM:DELAY 2000");
        command(ud, "*IDN?");
        final AsyncRecorder rec = new AsyncRecorder();
        check.equal("started", 1, gpib.ReadBinaryByteAsync(rec, ud, 100));
        check.equal("second start while running", -10, gpib.ReadBinaryByteAsync(new AsyncRecorder(), ud, 100));
        check.equal("stopped", 1, gpib.StopAsync(ud));
        check.equal("aborted", Arrays.asList(1, 0), rec.await(2, 20000));
        final AsyncRecorder closed = new AsyncRecorder();
        check.equal("started again", 1, gpib.ReadBinaryByteAsync(closed, ud, 100));
        check.equal("close during transfer", 1, gpib.Close(ud));
        check.equal("no completion after close", 0, closed.await(1, 300).size());
        final int next = open(5);
        command(next, "SIM:DELAY 30");
        gpib.Close(next);
    }

    private void targetReleased() throws InterruptedException {
        final int ud = open(5);
        command(ud, "*IDN?");
        AsyncRecorder rec = new AsyncRecorder();
        final WeakReference<AsyncRecorder> weak = new WeakReference<>(rec);
        check.equal("started", 1, gpib.ReadBinaryByteAsync(rec, ud, 100));
        check.equal("completed", 2, rec.await(2, 20000).size());
        rec = null;
        check.isTrue("collected", collected(weak));

        AsyncRecorder failed = new AsyncRecorder();
        final WeakReference<AsyncRecorder> weakFailed = new WeakReference<>(failed);
        command(ud, "SIM:FAIL ibrda 6");
        check.equal("start fails", EABO, gpib.ReadBinaryByteAsync(failed, ud, 100));
        failed = null;
        check.isTrue("collected after failed start", collected(weakFailed));
        gpib.Close(ud);
    }

    private static boolean collected(WeakReference<?> weak) throws InterruptedException {
        for (int i = 0; i < 500 && weak.get() != null; i++) {
            System.gc();
            Thread.sleep(20);
        }
        return weak.get() == null;
    }

    private void asyncNotSupported() {
        final int ud = open(5);
        final AsyncRecorder rec = new AsyncRecorder();
        check.equal("read", -1000, gpib.ReadBinaryByteAsync(rec, ud, 10));
        check.equal("write", -1000, gpib.WriteBinaryByteAsync(rec, ud, new byte[] {1}));
        check.equal("data", new byte[0], gpib.GetAsyncReadData(ud, 10));
        check.equal("stop", 1, gpib.StopAsync(ud));
        gpib.Close(ud);
    }
}
