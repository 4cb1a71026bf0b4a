import numpy as np
a = np.zeros(100000000, dtype=np.uint8)
for r in range(20):
    a[:] = 1
print(a[-1])
