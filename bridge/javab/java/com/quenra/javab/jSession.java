package com.quenra.javab;

import java.io.FileWriter;
import java.io.IOException;
import java.io.PrintWriter;

/** The Java side of the bridge session: Java-side log, version record, output trap. */
public class jSession {
    private final JIXJavaBridgeSession session = new JIXJavaBridgeSession();
    private String logfile;
    private PrintWriter log;
    private String jniVersion;
    private String buildDate;
    private String platform;
    private String bridgeVersion;

    public jSession() {
        outputTrap.install();
    }

    public synchronized void setLogfile(String name) {
        logfile = name;
    }

    public synchronized void startLogging() {
        if (log != null || logfile == null) {
            return;
        }
        try {
            log = new PrintWriter(new FileWriter(logfile, false));
            log.println("Java bridge session log");
            log.println("java.version=" + System.getProperty("java.version"));
            log.println("java.class.path=" + System.getProperty("java.class.path"));
        } catch (IOException e) {
            log = null;
        }
    }

    public synchronized void initVersionObject(String jni, String date, String plat, String version) {
        jniVersion = jni;
        buildDate = date;
        platform = plat;
        bridgeVersion = version;
        logLine("JNI version " + jni + ", built " + date + ", platform " + plat + ", bridge " + version);
    }

    public synchronized String getVersionText() {
        return jniVersion + " " + buildDate + " " + platform + " " + bridgeVersion;
    }

    public synchronized void flushLogging() {
        if (log != null) {
            log.flush();
        }
    }

    public synchronized void endSession() {
        logLine("session ended");
        if (log != null) {
            log.close();
            log = null;
        }
        System.out.flush();
        System.err.flush();
    }

    public JIXJavaBridgeSession getJavaBridgeSessionObject() {
        return session;
    }

    private void logLine(String text) {
        if (log != null) {
            log.println(text);
        }
    }
}
