#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Quick and silent when everything is there already.
set -euo pipefail

packages=(
  # the build, and ccache, which keeps compiled objects between builds
  cmake ninja-build g++ make pkg-config bison ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libtirpc-dev
  libblas-dev liblapack-dev gfortran libfftw3-dev
  libopenblas64-0-pthread  # the threaded OpenBLAS of the matrix products, beside the system's BLAS
  libhwy-dev  # Highway: the element kernels' vectors, chosen at run time for the processor
  libsleef-dev  # SLEEF: the vector single-precision functions of SIN, EXP, ALOG and the others
  # the map projections of the GCTP library
  libgctp-dev
  # the polygon tessellator of GLU, and Mesa's off-screen renderer
  libglu1-mesa-dev libosmesa6-dev
  # the OpenGL window driver (drivers/opengl): GL and EGL headers, and
  # Mesa's drivers behind GLX and EGL (llvmpipe without a GPU)
  libgl-dev libopengl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
  hershey-fonts-data  # the vector fonts' source data (resource/fonts)
  fonts-urw-base35  # the PostScript fonts' metrics (resource/fonts/ps)
  fonts-liberation  # the TrueType fonts the font map names (resource/fonts/tt/ttfont.map)
  fonts-dejavu-core  # DejaVu Sans: the font the text-drawing tests compare with FreeType
  libfreetype-dev  # FreeType: object-graphics text glyphs, and the tests' reference for TrueType glyphs
  python3-freetype  # an independent FreeType binding: reference ink boxes and advances of rendered text
  # the tests: compressed-file checks and the independent numerical and
  # cartographic references
  gzip python3 python3-mpmath python3-numpy python3-scipy proj-bin
  python3-matplotlib python3-shapely python3-skimage
  admesh  # checks the STL files the region-group mesh tests write (one part, no degenerate facets, volume)
  python3-statsmodels  # the regression oracle of the numerical module (OLS, WLS, anova_lm, influence)
  python3-patsy  # design matrices: the oracle of the numerical module's regressor matrices
  libglpk-dev  # GLPK's simplex method: the numerical module's L1 and Chebyshev regressions and linear programs
  libnlopt-dev  # NLopt's SLSQP: the numerical module's constrained nonlinear programs
  python3-sklearn  # the multivariate oracle of the numerical module (KMeans, QuadraticDiscriminantAnalysis, FactorAnalysis)
  python3-pil  # reads and writes the golden images of the graphics tests
  libcoin-dev  # Coin's VRML97 reader: reads the VRML files the tests write
  libhpdf-dev  # libharu: the PDF documents of the PDF destination
  qpdf  # checks the structure of the PDF files the tests write
  ghostscript  # reads the PostScript files the tests write
  hp2xx  # renders the HP-GL files the tests write
  libcairo2-dev  # fontconfig and cairo: fonts and text metrics of the metafile device
  libcups2-dev  # the print server's client library: the PRINTER device's jobs
  cups-daemon  # the private print server the PRINTER device's tests start
  cups-client  # the print server's client programs, beside the tests' server
  emf2svg  # converts the metafiles the tests write to SVG
  # imports the CGM files the tests write (the importer belongs to the
  # presentation program) and pages them as PDF, which poppler renders
  libreoffice-draw libreoffice-impress poppler-utils
  # the native-window layer: Qt 6 Widgets (moc, the offscreen and xcb
  # platforms), the X probe and XKB's Caps Lock, fontconfig for font names
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libxcb1-dev libx11-dev libfontconfig-dev
  # the window tests on a virtual X server: Xvfb, pointer and key input,
  # window facts, monitors, the clipboard and screen grabs
  xvfb xdotool x11-utils x11-xserver-utils xclip imagemagick
  openbox  # a window manager for the screen tests that need frames around windows
  locales-all  # the de_DE locale of the check that Qt leaves the C locale alone
  # the fuzz targets (tests/fuzz): clang and its libFuzzer runtime
  clang libclang-rt-14-dev
  clang-format  # the layout check of the lines a change touches (scripts/test.sh: git clang-format)
  libxerces-c-dev  # the XML module jix_xml: DOM, traversal and SAX parsing (xerces-c)
  libcurl4-openssl-dev  # the network client CCurl of jix_url and jix_ogc: HTTP, HTTPS, FTP and FTPS (libcurl)
  libxml2-utils  # xmllint: reads the XML test files of jix_xml and jix_ogc as an outside reader
  python3-pyftpdlib  # the FTP and FTPS fixture servers of the network client's tests
  python3-openssl  # pyOpenSSL: the TLS of the FTPS fixture servers (pyftpdlib only recommends it)
  ctn-dev  # the DICOM module jix_dicom: the CTN library (static) that parses DICOM files
  dcmtk python3-pydicom  # dump2dcm makes the DICOM module's test files, dcmdump and pydicom read them
  libshp-dev  # the shapefile module jix_shape (shapelib)
  python3-pyshp  # the shapefile module's tests: pyshp reads the files it writes (ogrinfo and ogr2ogr come with gdal-bin)
  g++-mingw-w64-x86-64 mingw-w64-x86-64-dev  # the automation layer's layout check: Windows x64 sizes and offsets, compiled only
  python3-dev libpython3.11-dev  # the Python bridge jix_python3: the embedded interpreter (numpy's C headers come with python3-numpy)
  # the numerical module's stand-in libraries: special functions and
  # distributions (GSL), the complex error function (libcerf), LAPACK's C interface
  libgsl-dev libcerf-dev liblapacke-dev
  libsuitesparse-dev  # the numerical module's sparse LU (UMFPACK) and Cholesky (CHOLMOD)
  # the HDF module: HDF4 without its netCDF names (libjpeg, zlib and XDR
  # come with it), and HDF4's own tools, which make and read the tests' files
  libhdf4-alt-dev libjpeg-dev hdf4-tools
  # the HDF module's EOS routines: HDF-EOS2 and its GCTP; GDAL reads the
  # EOS files the tests write
  libhdfeos-dev libgctp-dev gdal-bin python3-gdal
  openjdk-17-jdk-headless  # the Java bridge: jni.h, javac, jar and javap for its jars and tests
  openjdk-17-jre-headless  # the Java bridge: lib/server/libjvm.so, the virtual machine it loads
  openjdk-17-jdk openjdk-17-jre  # the Java adapter's canvas windows: include/jawt.h and lib/libjawt.so
  libavcodec-dev libavutil-dev  # the movie module jix_mpeg: the MPEG-1/2 video encoders (libavcodec)
  ffmpeg mpeg2dec  # ffprobe describes and mpeg2dec decodes the movies the movie module's tests write
  hyperfine time  # the start-up row of benchmarks/language_bench.sh: wall time, and peak resident size
  lua5.4  # the peer of benchmarks/language_bench.sh's scalar loops and calls, timed in the same run
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
