import numpy as np
k = np.arange(1000000, dtype=np.int32)
print(k[-1])
