package com.tessaly.toolbox.instrument;

import java.io.FileOutputStream;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.io.FileWriter;
import java.io.IOException;
import java.lang.ref.WeakReference;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.List;

/**
 * End-to-end checks of a VISA adaptor build against the simulated VISA library. Argument: NI,
 * AGILENT or TEK.
 */
public final class VisaAdaptorTest {
    private static final String DMM = "TESSALY,SIM-DMM,SN0005,1.0\n";
    private static final int TMO = 0xBFFF0015;
    private static final int USER_BUF = 0xBFFF0071;
    private static final int NSUP_OPER = 0xBFFF0067;
    private static final int INV_OFFSET = 0xBFFF004E;

    private final Check check = new Check();
    private final String variant;
    private final boolean tek;
    private final VisaNatives visa;

    private VisaAdaptorTest(String variant) {
        this.variant = variant;
        this.tek = variant.equals("TEK");
        this.visa = variant.equals("NI") ? new VisaNI() : tek ? new VisaTEK() : new VisaAGILENT();
    }

    public static void main(String[] args) {
        final VisaAdaptorTest test = new VisaAdaptorTest(args.length == 0 ? "NI" : args[0]);
        System.exit(args.length > 1 && args[1].equals("raw") ? test.runRawBytes() : test.run());
    }

    // The simulated library answers with Latin-1 bytes (SIM_VISA_RAW_BYTES): each byte arrives
    // as one character, never read as modified UTF-8.
    private int runRawBytes() {
        check.test("DriverBytesArriveAsLatin1", this::rawBytes);
        return check.finish();
    }

    private void rawBytes() throws IOException {
        check.equal("find", new String[] {"USB0::\u00b5DMM::INSTR"}, visa.Find("USB?*INSTR"));
        if (visa instanceof VisaNI) {
            final int[] s = open(null, "PXI0::8::INSTR");
            check.equal("model", "SIM-PXI-\u00b54070", ((VisaNI) visa).GetStringProp(s[0], 311));
            visa.Close(s[0], s[1]);
        }
        if (tek) {
            final String path = System.getenv("HARLO_REGISTRY_FILE");
            try (Writer out = new OutputStreamWriter(new FileOutputStream(path), StandardCharsets.ISO_8859_1)) {
                out.write("[HKEY_CURRENT_USER\\SOFTWARE\\Tektronix\\TekVisa\\Alias]\nCurrent=REG_SZ:GPIB0::5::INSTR;\u00b5scope\n");
            }
            check.equal("alias", new String[] {"INSTR", "GPIB0::5::INSTR", "\u00b5scope"},
                    visa.GetAliasInfo("GPIB0::5::INSTR"));
        }
    }

    private int run() {
        check.test("IdnWriteAndRead", this::idn);
        check.test("ReadEndsAndCounts", this::readEnds);
        check.test("TextBytesAndBinaryTypeCodes", this::binary);
        check.test("AttributesThroughPropertyCodes", this::attributes);
        check.test("SerialBinaryReadRestoresTermination", this::serial);
        check.test("FindSearches", this::find);
        check.test("VendorAndHardwareInfo", this::vendor);
        check.test("MemoryAndMappedWindow", this::memory);
        if (tek) {
            check.test("TekAliasesFromTheRegistryList", this::tekAliases);
            check.test("TekHasNoCompletions", this::tekAsync);
        } else {
            check.test("AliasInfoFromTheLibrary", this::aliases);
            check.test("AsyncReadCompletesOnVisaThread", this::asyncRead);
            check.test("AsyncWriteSendsItsOwnCopy", this::asyncWrite);
            check.test("AsyncStartFailureAndStop", this::asyncFailureAndStop);
            check.test("VxiSignalAndTriggerEvents", this::events);
            check.test("SessionsEqualModuloHundredKeepTheirTargets", this::sameSlot);
            check.test("TargetIsReleasedAtClose", this::targetReleased);
        }
        return check.finish();
    }

    private static boolean collected(WeakReference<?> weak) throws InterruptedException {
        for (int i = 0; i < 500 && weak.get() != null; i++) {
            System.gc();
            Thread.sleep(20);
        }
        return weak.get() == null;
    }

    private int[] open(Object target, String resource) {
        final int[] s = visa.Create(target, resource);
        if (s == null || s.length != 2) throw new IllegalStateException("Create gave null");
        return s;
    }

    private void command(int vi, String text) {
        check.equal("write " + text, text.length(), visa.Write(vi, text, text.length()));
    }

    private String attr(int vi, int attr) {
        command(vi, "SIM:ATTR? " + attr);
        final Object[] r = visa.Read(vi, 100);
        return r.length == 2 ? ((String) r[0]).trim() : "code " + r[0];
    }

    private void idn() {
        final int[] s = open(new AsyncRecorder(), "GPIB0::5::INSTR");
        check.equal("written", 5, visa.Write(s[0], "*IDN?", 5));
        check.equal("reply", new Object[] {DMM, 1}, visa.Read(s[0], 100));
        check.equal("nothing queued", new Object[] {TMO}, visa.Read(s[0], 100));
        check.equal("text", "Timeout expired before operation completed.", visa.TranslateErrorCode(s[0], TMO));
        check.equal("no colon", "Unknown status value", visa.TranslateErrorCode(s[0], 0xBFFF0999));
        check.equal("close", 1, visa.Close(s[0], s[1]));
        check.isTrue("closed twice fails", visa.Close(s[0], s[1]) < 0);
        check.equal("unknown instrument", null, visa.Create(null, "GPIB0::7::INSTR"));
    }

    private void readEnds() {
        final int[] s = open(null, "GPIB0::5::INSTR");
        command(s[0], "SIM:EMPTY");
        check.equal("no byte with success", new Object[] {0}, visa.Read(s[0], 10));
        command(s[0], "*IDN?");
        check.equal("count reached", new Object[] {"TESS", 0}, visa.Read(s[0], 4));
        check.equal("rest", new Object[] {DMM.substring(4), 1}, visa.Read(s[0], 100));
        check.equal("count beyond text", USER_BUF, visa.Write(s[0], "*IDN?", 6));
        check.equal("negative count", USER_BUF, visa.Write(s[0], "*IDN?", -1));
        check.equal("null text", USER_BUF, visa.Write(s[0], null, 0));
        check.equal("negative read", new Object[] {USER_BUF}, visa.Read(s[0], -1));
        check.equal("prefix only", 3, visa.Write(s[0], "ABCDE", 3));
        check.equal("echo of prefix", new Object[] {"ABC", 1}, visa.Read(s[0], 10));
        command(s[0], "SIM:FAIL viRead " + TMO);
        command(s[0], "*IDN?");
        check.equal("failed read", new Object[] {TMO}, visa.Read(s[0], 100));
        check.equal("clear", 0, visa.Clear(s[0]));
        check.equal("cleared", new Object[] {TMO}, visa.Read(s[0], 100));
        visa.Close(s[0], s[1]);
    }

    private void binary() {
        final int[] s = open(null, "GPIB0::5::INSTR");
        final int vi = s[0];
        check.equal("bytes", 5, visa.WriteBinaryByte(vi, new byte[] {'A', 'B', 0, 'C', 'D'}));
        check.equal("text before zero", new Object[] {"AB", 1}, visa.Read(vi, 10));
        visa.WriteBinaryByte(vi, new byte[] {(byte) 0xE9, (byte) 0x80, 'x', (byte) 0xFF});
        check.equal("latin-1", new Object[] {"\u00e9\u0080x\u00ff", 1}, visa.Read(vi, 10));
        check.equal("shorts", 3, visa.WriteBinaryShort(vi, new short[] {1, -2, 300}));
        check.equal("shorts back", new Object[] {new short[] {1, -2, 300}, 3, 1}, visa.ReadBinary(vi, 3, 1));
        check.equal("ints", 2, visa.WriteBinaryInt(vi, new int[] {-70000, 0x12345678}));
        check.equal("ints back", new Object[] {new int[] {-70000, 0x12345678}, 2, 1}, visa.ReadBinary(vi, 2, 2));
        check.equal("floats", 1, visa.WriteBinaryFloat(vi, new float[] {1.5f}));
        check.equal("floats back", new Object[] {new float[] {1.5f}, 1, 1}, visa.ReadBinary(vi, 1, 3));
        check.equal("doubles", 2, visa.WriteBinaryDouble(vi, new double[] {Math.PI, -1.0}));
        check.equal("partial", new Object[] {new double[] {Math.PI}, 1, 0}, visa.ReadBinary(vi, 1, 4));
        visa.ReadBinary(vi, 1, 4);
        check.equal("chars", 2, visa.WriteBinaryChar(vi, new char[] {'a', '\u20ac'}));
        check.equal("chars back", new Object[] {new char[] {'a', '\u20ac'}, 2, 1}, visa.ReadBinary(vi, 2, 5));
        visa.WriteBinaryByte(vi, new byte[] {1, 2});
        check.equal("type code 6", new Object[] {null, 0, 0}, visa.ReadBinary(vi, 2, 6));
        check.equal("short block", new Object[] {new byte[] {1, 2, 0}, 2, 1}, visa.ReadBinary(vi, 3, 0));
        check.equal("nothing", new Object[] {TMO}, visa.ReadBinary(vi, 3, 0));
        check.equal("null array", USER_BUF, visa.WriteBinaryInt(vi, null));
        visa.Close(s[0], s[1]);
    }

    private void attributes() {
        final int[] s = open(null, "GPIB0::5::INSTR");
        final int vi = s[0];
        check.equal("set timeout", 1, visa.Set(vi, 8, 500));
        check.equal("timeout", 500, visa.Get(vi, 8));
        check.equal("timeout 104", 500, visa.Get(vi, 104));
        check.equal("set timeout 310", 1, visa.Set(vi, 310, 700));
        check.equal("timeout after 310", tek ? 500 : 700, visa.Get(vi, 310));
        check.equal("primary address", 5, visa.Get(vi, 211));
        check.equal("unknown get", 0, visa.Get(vi, 999));
        check.equal("software trigger", 1, visa.Set(vi, 205, 10));
        check.equal("trigger id -1", "65535", attr(vi, 0x3FFF0177));
        visa.Set(vi, 205, 3);
        check.equal("trigger id 3", "3", attr(vi, 0x3FFF0177));
        check.equal("end mode 0", 1, visa.Set(vi, 100, 0));
        check.equal("suppress end", tek ? "0" : "1", attr(vi, 0x3FFF0036));
        check.equal("send end", "0", attr(vi, 0x3FFF0016));
        check.equal("end mode 7", 1, visa.Set(vi, 200, 7));
        check.equal("send end kept", "0", attr(vi, 0x3FFF0016));
        visa.Set(vi, 213, 4);
        check.equal("increment", tek ? "1" : "4", attr(vi, 0x3FFF0041));
        visa.Set(vi, 101, 'X');
        check.equal("termchar on", "1", attr(vi, 0x3FFF0038));
        command(vi, "abXcd");
        check.equal("ends at termchar", new Object[] {"abX", 1}, visa.Read(vi, 10));
        visa.Read(vi, 10);
        visa.Set(vi, 101, -1);
        check.equal("termchar off", "0", attr(vi, 0x3FFF0038));
        command(vi, "SIM:FAIL viSetAttribute " + TMO);
        check.equal("failed set", TMO, visa.Set(vi, 8, 100));
        check.equal("unknown get after failure", TMO, visa.Get(vi, 999));
        check.equal("unknown set after failure", TMO, visa.Set(vi, 999, 0));
        check.equal("spoll", 0, visa.SPoll(vi));
        check.equal("trigger", 1, visa.Trigger(vi));
        visa.Close(s[0], s[1]);
    }

    private void serial() {
        final int[] s = open(null, "ASRL1::INSTR");
        final int vi = s[0];
        check.equal("baud", 9600, visa.Get(vi, 0));
        check.equal("refused trigger", NSUP_OPER, visa.Trigger(vi));
        check.equal("terminator off", 1, visa.Set(vi, 5, -1));
        command(vi, "SIM:ATTR? 0x3FFF00B3");
        // The port runs dry after the reply and no termination ends the read: end flag 0.
        check.equal("end in none", new Object[] {"0\n", 0}, visa.Read(vi, 100));
        check.equal("terminator on", 1, visa.Set(vi, 5, '\n'));
        // Every double holds a 0x0A byte, which would end a read on the termination character.
        final double v = Double.longBitsToDouble(0x3FF00000000A0A0AL);
        check.equal("doubles", 3, visa.WriteBinaryDouble(vi, new double[] {v, -v, v}));
        check.equal("whole block", new Object[] {new double[] {v, -v, v}, 3, 0}, visa.ReadBinary(vi, 3, 4));
        check.equal("switch restored", "1", attr(vi, 0x3FFF0038));
        check.equal("end in termchar", "2", attr(vi, 0x3FFF00B3));
        visa.Close(s[0], s[1]);
    }

    private void find() {
        check.equal("gpib", new String[] {"GPIB0::5::INSTR", "GPIB0::9::INSTR"}, visa.FindGPIB());
        check.equal("serial", new String[] {"ASRL1::INSTR"}, visa.FindSerial());
        check.equal("vxi", new String[] {"VXI0::8::INSTR"}, visa.FindVXI());
        check.equal("gpib-vxi", new String[] {"GPIB-VXI0::16::INSTR"}, visa.FindGPIBVXI());
        check.equal("expression", new String[] {"VXI0::8::INSTR", "GPIB-VXI0::16::INSTR"}, visa.Find("?*VXI?*"));
        check.equal("none", null, visa.Find("USB?*INSTR"));
        if (visa instanceof VisaNI) {
            final VisaNI ni = (VisaNI) visa;
            check.equal("pxi", new String[] {"PXI0::8::INSTR"}, ni.FindPXI());
            check.equal("backplane", new String[] {"PXI0::1::BACKPLANE"}, ni.FindPXIBackplane());
            final int[] s = open(null, "PXI0::8::INSTR");
            check.equal("model", "SIM-PXI-4070", ni.GetStringProp(s[0], 311));
            check.equal("slot path", "8", ni.GetStringProp(s[0], 309));
            check.equal("other code", "", ni.GetStringProp(s[0], 5));
            check.equal("chassis", 1, ni.Get(s[0], 300));
            check.equal("device", 8, ni.Get(s[0], 302));
            visa.Close(s[0], s[1]);
        } else {
            final int[] s = open(null, "PXI0::8::INSTR");
            check.equal("last status failed", 0xBFFF0011, visa.Get(s[0], 302));
            check.equal("timeout", 2000, visa.Get(s[0], 8));
            check.equal("no pxi codes", 0, visa.Get(s[0], 302));
            visa.Close(s[0], s[1]);
        }
    }

    private void vendor() {
        final int expected = variant.equals("NI") ? 0xFF6 : 1;
        check.equal("vendor", expected, visa.GetVendor());
        check.equal("library", variant.equals("AGILENT") ? "agvisa32.dll" : "visa32.dll", visa.HardwareInfo(0, 3));
        final int version = variant.equals("NI") ? 0x00500000 : variant.equals("AGILENT") ? 0x100000 : 0x00400100;
        check.equal("version", version, visa.HardwareInfo(0, 5));
        final String name = variant.equals("NI") ? "National Instruments VISA Driver"
                : variant.equals("AGILENT") ? "Agilent Technologies VISA Driver" : "Tektronix VISA Driver";
        check.equal("name", name, visa.HardwareInfo(0, 1));
    }

    private void memory() {
        final int[] s = open(null, "VXI0::8::INSTR");
        final int vi = s[0];
        check.equal("base", tek ? 0xC00000 : 0xD00000, visa.Get(vi, 206));
        check.equal("size", tek ? 0x80 : 0x100, visa.Get(vi, 207));
        check.equal("block out", 0, visa.MemWriteShort(vi, 1, new short[] {0x1234, 0x5678}, 8));
        check.equal("block in", new Object[] {new short[] {0x1234, 0x5678}, null}, visa.MemRead(vi, 1, 8, 2, 1));
        check.equal("one out", 0, visa.MemWriteInt(vi, 1, new int[] {-5}, 16));
        check.equal("one in", new Object[] {new int[] {-5}, null}, visa.MemRead(vi, 1, 16, 1, 2));
        check.equal("bad offset", new Object[] {"error", INV_OFFSET}, visa.MemRead(vi, 1, 300, 1, 0));
        check.equal("bad write", INV_OFFSET, visa.MemWriteByte(vi, 1, new byte[] {1}, 300));
        final long a = visa.MapAddress(vi, 1, 0, 64);
        check.isTrue("mapped", a != -1 && a != 0);
        check.equal("peek", new short[] {0x5678}, visa.MemoryPeek(vi, 1, a, 5));
        check.equal("peek width 3", null, visa.MemoryPeek(vi, 3, a, 0));
        check.equal("peek outside window", null, visa.MemoryPeek(vi, 2, a, 16));
        visa.MemoryPokeShort(vi, a, 2, (short) 7);
        check.equal("poke", new Object[] {new short[] {7}, null}, visa.MemRead(vi, 1, tek ? 4 : 2, 1, 1));
        visa.MemoryPokeInt(vi, a, 4096, 9);  // outside the window: nothing happens
        check.equal("unmap", 1, visa.UnMapAddress(vi));
        check.equal("peek unmapped", null, visa.MemoryPeek(vi, 0, a, 0));
        check.equal("map outside", -1L, visa.MapAddress(vi, 1, 200, 100));
        visa.Close(s[0], s[1]);
    }

    private void aliases() {
        check.equal("alias", new String[] {"INSTR", "GPIB0::5::INSTR", "scope"}, visa.GetAliasInfo("scope"));
        check.equal("plain", new String[] {"INSTR", "ASRL1::INSTR", ""}, visa.GetAliasInfo("asrl1::instr"));
        check.equal("unknown", null, visa.GetAliasInfo("GPIB0::77::INSTR"));
    }

    private void tekAliases() throws IOException {
        final String path = System.getenv("HARLO_REGISTRY_FILE");
        registry(path, "REG_SZ", "GPIB0::5::INSTR;scope;ASRL1::INSTR;meter;");
        check.equal("resource in any case", new String[] {"INSTR", "GPIB0::5::INSTR", "scope"},
                visa.GetAliasInfo("gpib0::5::instr"));
        check.equal("second pair", new String[] {"INSTR", "ASRL1::INSTR", "meter"}, visa.GetAliasInfo("ASRL1::INSTR"));
        registry(path, "REG_SZ", "GPIB0::5::INSTR;scope");
        check.equal("alias, last pair open", new String[] {"INSTR", "GPIB0::5::INSTR", "scope"},
                visa.GetAliasInfo("scope"));
        registry(path, "REG_SZ", "GPIB0::5::INSTR;;ASRL1::INSTR;meter");
        check.equal("empty alias skipped", new String[] {"INSTR", "ASRL1::INSTR", "meter"}, visa.GetAliasInfo("ASRL1::INSTR"));
        check.equal("prefix answers", new String[] {"INSTR", "GPIB0::5::INSTR", ""}, visa.GetAliasInfo("GPIB0::5::INSTR"));
        check.equal("pxi unexplained", null, visa.GetAliasInfo("PXI0::8::INSTR"));
        check.equal("canonical differs", new String[] {"INSTR", "GPIB::5::INSTR", "GPIB0::5::INSTR"},
                visa.GetAliasInfo("GPIB::5::INSTR"));
        check.equal("unknown", null, visa.GetAliasInfo("GPIB0::77::INSTR"));
        registry(path, "REG_DWORD", "GPIB0::9::INSTR;source");
        check.equal("not a text value", new String[] {"INSTR", "GPIB0::9::INSTR", ""}, visa.GetAliasInfo("GPIB0::9::INSTR"));
        new java.io.File(path).delete();
        check.equal("no registry", new String[] {"INSTR", "GPIB0::9::INSTR", ""}, visa.GetAliasInfo("GPIB0::9::INSTR"));
    }

    private static void registry(String path, String type, String list) throws IOException {
        try (FileWriter out = new FileWriter(path, StandardCharsets.UTF_8)) {
            out.write("[HKEY_CURRENT_USER\\SOFTWARE\\Tektronix\\TekVisa\\Alias]\nCurrent=" + type + ":" + list + "\n");
        }
    }

    private void tekAsync() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        final int[] s = open(rec, "GPIB0::5::INSTR");
        check.equal("enable action", 1, visa.EnableAction(0, s[0], 204, 1));
        check.equal("read async", 1, visa.ReadBinaryByteAsync(s[0], 10));
        check.equal("no data", null, visa.GetAsyncReadData(s[0], 0));
        check.isTrue("write async", visa.WriteBinaryByteAsync(s[0], "*IDN?".getBytes(StandardCharsets.US_ASCII)) > 0);
        check.equal("no completion", 0, rec.await(1, 300).size());
        check.equal("written all the same", new Object[] {DMM, 1}, visa.Read(s[0], 100));
        check.equal("close", 1, visa.Close(s[0], s[1]));
    }

    private void asyncRead() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        final int[] s = open(rec, "GPIB0::5::INSTR");
        command(s[0], "*IDN?");
        check.isTrue("job", visa.ReadBinaryByteAsync(s[0], 100) > 0);
        check.equal("kind then value", List.of(0, DMM.length()), rec.await(2, 20000));
        check.isTrue("on a VISA thread", rec.lastThread() != Thread.currentThread());
        check.equal("data", DMM.getBytes(StandardCharsets.US_ASCII), visa.GetAsyncReadData(s[0], DMM.length()));
        check.equal("beyond delivered", null, visa.GetAsyncReadData(s[0], DMM.length() + 1));
        check.equal("negative", null, visa.GetAsyncReadData(s[0], -1));
        visa.Close(s[0], s[1]);
    }

    private void asyncWrite() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        final int[] s = open(rec, "GPIB0::5::INSTR");
        final byte[] data = "*IDN?".getBytes(StandardCharsets.US_ASCII);
        check.isTrue("job", visa.WriteBinaryByteAsync(s[0], data) > 0);
        Arrays.fill(data, (byte) 'Z');  // the adaptor sends its own copy
        check.equal("kind then value", List.of(0, 5), rec.await(2, 20000));
        check.equal("reply", new Object[] {DMM, 1}, visa.Read(s[0], 100));
        visa.Close(s[0], s[1]);
    }

    private void asyncFailureAndStop() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        final int[] s = open(rec, "GPIB0::5::INSTR");
        command(s[0], "SIM:FAIL viReadAsync " + TMO);
        check.equal("failed start", TMO, visa.ReadBinaryByteAsync(s[0], 10));
        check.equal("negative count", USER_BUF, visa.ReadBinaryByteAsync(s[0], -1));
        check.equal("null array", USER_BUF, visa.WriteBinaryByteAsync(s[0], null));
        final int job = visa.ReadBinaryByteAsync(s[0], 10);
        check.equal("stop", 0, visa.StopAsync(s[0], job));
        check.equal("stopped job ends otherwise", List.of(1, 0), rec.await(2, 20000));
        check.isTrue("unknown job", visa.StopAsync(s[0], job) < 0);
        // Close while a job runs: nothing arrives afterwards and nothing crashes.
        visa.ReadBinaryByteAsync(s[0], 10);
        check.equal("close", 1, visa.Close(s[0], s[1]));
        check.equal("nothing after close", 2, rec.await(3, 200).size());
    }

    private void events() throws InterruptedException {
        final AsyncRecorder rec = new AsyncRecorder();
        final int[] s = open(rec, "VXI0::8::INSTR");
        command(s[0], "SIM:SIGP");
        check.equal("vxi signal", List.of(3, 0), rec.await(2, 20000));
        check.equal("enable trigger", 1, visa.EnableAction(0, s[0], 204, 1));
        command(s[0], "SIM:TRIG 2");
        check.equal("trigger line 2", List.of(3, 0, 12, 0), rec.await(4, 20000));
        check.equal("disable trigger", 1, visa.EnableAction(0, s[0], 204, 0));
        command(s[0], "SIM:TRIG 1");
        check.equal("no trigger once disabled", 4, rec.await(5, 200).size());
        check.equal("other action", 1, visa.EnableAction(0, s[0], 7, 1));
        visa.Close(s[0], s[1]);
    }

    private void targetReleased() throws InterruptedException {
        AsyncRecorder rec = new AsyncRecorder();
        final WeakReference<AsyncRecorder> weak = new WeakReference<>(rec);
        final int[] s = open(rec, "GPIB0::5::INSTR");
        command(s[0], "*IDN?");
        check.isTrue("job", visa.ReadBinaryByteAsync(s[0], 100) > 0);
        check.equal("completed", 2, rec.await(2, 20000).size());
        rec = null;
        check.equal("close", 1, visa.Close(s[0], s[1]));
        check.isTrue("collected", collected(weak));
    }

    private void sameSlot() throws InterruptedException {
        final AsyncRecorder first = new AsyncRecorder();
        final int[] a = open(first, "GPIB0::5::INSTR");
        int[] b = null;
        for (int i = 0; i < 200 && b == null; i++) {
            final int[] t = open(new AsyncRecorder(), "GPIB0::9::INSTR");
            if (t[0] % 100 == a[0] % 100) {
                b = t;
            } else {
                visa.Close(t[0], t[1]);
            }
        }
        check.isTrue("found a session in the same slot", b != null);
        if (b != null) visa.Close(b[0], b[1]);
        command(a[0], "*IDN?");
        check.isTrue("job", visa.ReadBinaryByteAsync(a[0], 100) > 0);
        check.equal("first session still heard", List.of(0, DMM.length()), first.await(2, 20000));
        visa.Close(a[0], a[1]);
    }
}
