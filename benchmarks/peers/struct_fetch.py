import numpy as np
s = np.zeros(1000000, dtype=[("a", "<i4"), ("b", "<f4"), ("c", "<f8")])
v = np.arange(1000000, dtype=np.float32)
for r in range(500):
    x = s["b"].copy()
print(len(x))
