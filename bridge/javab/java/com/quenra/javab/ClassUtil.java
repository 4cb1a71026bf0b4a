package com.quenra.javab;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.ArrayList;
import java.util.List;

/** Class lookup over the user class path (used on a borrowed virtual machine). */
public class ClassUtil {
    private static String userClasspath;
    private static ClassLoader loader;

    /** Sets the class path (entries separated by the platform's path separator). */
    public static synchronized void setUserClasspath(String path) {
        userClasspath = path;
        List<URL> urls = new ArrayList<>();
        if (path != null) {
            for (String entry : path.split(File.pathSeparator)) {
                if (entry.isEmpty()) {
                    continue;
                }
                try {
                    urls.add(new File(entry).toURI().toURL());
                } catch (MalformedURLException e) {
                    // an entry that is no path is skipped
                }
            }
        }
        loader = new URLClassLoader(urls.toArray(new URL[0]), ClassUtil.class.getClassLoader());
    }

    public static synchronized String getUserClasspath() {
        return userClasspath;
    }

    static synchronized ClassLoader getLoader() {
        return loader != null ? loader : ClassUtil.class.getClassLoader();
    }

    /** Finds a class by its name with '.' or '/' separators (arrays as "[Lname;" or "[I"). */
    public static Class<?> findClass(String name) throws ClassNotFoundException {
        if (name == null) {
            throw new ClassNotFoundException("null");
        }
        String n = name.replace('/', '.');
        if (n.startsWith("L") && n.endsWith(";")) {
            n = n.substring(1, n.length() - 1);
        }
        return Class.forName(n, false, getLoader());
    }
}
