"""Prints pydicom's pixel array of a DICOM file: its shape, then each
frame's bytes in memory order, for comparison with the element list."""
import sys
import pydicom

ds = pydicom.dcmread(sys.argv[1], force=True)
a = ds.pixel_array
frames = a.reshape((-1,) + a.shape[-2:]) if ds.get("NumberOfFrames", 1) > 1 else a[None]
print("shape", " ".join(str(n) for n in a.shape))
for f in frames:
    print(" ".join(str(b) for b in f.tobytes()))
