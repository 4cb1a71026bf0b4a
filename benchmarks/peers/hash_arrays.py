k = list(range(1000000))
for r in range(5):
    h = dict(zip(k, k))
print(len(h))
