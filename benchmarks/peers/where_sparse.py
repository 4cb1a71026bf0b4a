import numpy as np
a = np.random.default_rng(1).random(10000000).astype(np.float32)
for r in range(20):
    w = np.nonzero(a > 0.99)[0]
print(len(w))
