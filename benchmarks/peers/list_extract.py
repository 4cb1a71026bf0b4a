import numpy as np
k = np.arange(1000000, dtype=np.int32)
for r in range(5):
    l = k.tolist()
print(len(l))
