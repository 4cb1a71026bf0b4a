# Stands in for numpy on the search path: its import fails.
raise ImportError("numpy is hidden for this test")
