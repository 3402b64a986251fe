namespace tov {}
