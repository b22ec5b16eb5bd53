// An obstacle: no other element can be dragged, pushed or synced into it.
class Wall extends Blocker {
  function Wall(e) {
    super(e);
    if (BehaviourEngine.alive(e)) {
      BehaviourEngine.getInstance().addBlocker(this);
      BehaviourEngine.log("wall " + e._name);
    }
  }
}
