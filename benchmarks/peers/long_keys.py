k = list(range(1000000))
print(k[-1])
