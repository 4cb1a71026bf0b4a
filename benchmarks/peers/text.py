s = open("text.txt").read()
print(len(s))
