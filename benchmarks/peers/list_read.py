l = []
for i in range(1000000):
    l.append(i)
s = 0
for i in range(1000000):
    s = s + l[i]
print(s)
