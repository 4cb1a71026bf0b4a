import numpy as np
a = np.random.default_rng(1).random(10000000).astype(np.float32)
print(a.sum())
