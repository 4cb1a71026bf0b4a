k = ["k" + str(i) for i in range(1000000)]
h = {}
for i in range(1000000):
    h[k[i]] = i
print(len(h))
