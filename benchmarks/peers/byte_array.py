import numpy as np
a = np.zeros(100000000, dtype=np.uint8)
print(a[-1])
