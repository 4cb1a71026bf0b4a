k = ["k" + str(i) for i in range(1000000)]
print(k[-1])
