import numpy as np
a = np.zeros(100000000, dtype=np.uint8)
for r in range(20):
    a[5:99999991:3] = 7
print(a[-1])
