s = open("text.txt").read()
for r in range(20):
    t = s.split()
print(len(t))
