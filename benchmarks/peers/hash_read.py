h = {}
for i in range(1000000):
    h[i] = i
s = 0
for i in range(1000000):
    s = s + h[i]
print(s)
