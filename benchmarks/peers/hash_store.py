h = {}
for i in range(1000000):
    h[i] = i
print(len(h))
